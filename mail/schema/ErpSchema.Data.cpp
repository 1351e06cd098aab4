/*
 * Reads the table definitions from a tab-separated text and translates column types between their
 * SQL text and their catalogue form. In the text a T line opens a table, and the C, A, W and K
 * lines after it add columns and checks to that table until the next T. The type functions work on
 * the catalogue form: one parses a text into it, and others compare two types, write one back as
 * text or decide whether a change in place keeps the values.
 */
#include "ErpSchema.Data.h"
#include "Rtl.Exception.h"
#include <QRegularExpression>
#include <QStringList>

namespace ErpSchema {

extern const char *const ErpTablesText;

// "Q:F_DM.TMP" has its first dot at 6, so Modulo is the 4 characters from 2, "F_DM", and Nome is
// "TMP". The bounds on the dot keep both parts from being empty; "T:" alone is refused as well.
TExecutor TExecutor::Parse(const QString &text) {
    TExecutor e;
    if (text.startsWith(QLatin1String("T:")) && text.size() > 2) {
        e.Tabela = true;
        e.Nome = text.mid(2);
        return e;
    }
    const int dot = text.indexOf(QLatin1Char('.'));
    if (text.startsWith(QLatin1String("Q:")) && dot > 2 && dot < text.size() - 1) {
        e.Tabela = false;
        e.Modulo = text.mid(2, dot - 2);
        e.Nome = text.mid(dot + 1);
        return e;
    }
    throw Exception(QStringLiteral("Executor inválido: ") + text);
}

QString TExecutor::Texto() const {
    return Tabela ? QStringLiteral("T:") + Nome : QStringLiteral("Q:") + Modulo + QLatin1Char('.') + Nome;
}

QString NomeCatalogo(const QString &coluna) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (coluna.size() >= 2 && coluna.startsWith(QLatin1Char('"')) && coluna.endsWith(QLatin1Char('"')))
        return coluna.mid(1, coluna.size() - 2);
    return coluna.toUpper();
}

// Only the stored name is converted, so the argument must already be in catalogue form. The
// pointer leads into Colunas and lasts until that vector changes; null means no such column.
const TColuna *TTabela::Coluna(const QString &nomeCatalogo) const {
    for (const auto &c : Colunas)
        if (NomeCatalogo(c.Nome) == nomeCatalogo) return &c;
    return nullptr;
}

namespace {

TBanco BancoDoTexto(const QString &s, int linha) {
    if (s == QLatin1String("MAIN")) return TBanco::Principal;
    if (s == QLatin1String("IMAGENS")) return TBanco::Imagens;
    if (s == QLatin1String("LOG")) return TBanco::Log;
    throw Exception(QStringLiteral("Banco inválido na linha %1: %2").arg(linha).arg(s));
}

TPreenche PreencheDoTexto(const QString &s, int linha) {
    if (s.isEmpty()) return TPreenche::Nenhum;
    if (s == QLatin1String("EMPRESA")) return TPreenche::Empresa;
    if (s == QLatin1String("NUMERA")) return TPreenche::Numera;
    throw Exception(QStringLiteral("Preenchimento inválido na linha %1: %2").arg(linha).arg(s));
}

}  // namespace

std::vector<TTabela> LeErpTabelas(const QString &text) {
    std::vector<TTabela> tabelas;
    const QStringList linhas = text.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        const int n = i + 1;
        QString l = linhas[i];
        // Drops the CR of a CRLF line end, which would otherwise stay in the last field.
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        const QStringList f = l.split(QLatin1Char('\t'));
        auto falha = [&]() { return Exception(QStringLiteral("Linha %1 inválida: %2").arg(n).arg(l)); };
        const QString &k = f[0];
        if (k == QLatin1String("T")) {
            if (f.size() < 6 || f.size() > 7) throw falha();
            TTabela t;
            bool ok = false;
            t.Passo = f[1].toInt(&ok);
            // A step outside 1 to 8 or a table without a name is refused.
            if (!ok || t.Passo < 1 || t.Passo > 8 || f[2].isEmpty()) throw falha();
            t.Nome = f[2];
            t.Banco = BancoDoTexto(f[3], n);
            t.Criacao = TExecutor::Parse(f[4]);
            t.Alteracao = TExecutor::Parse(f[5]);
            if (f.size() == 7) t.AposCriacao = f[6];
            tabelas.push_back(std::move(t));
            continue;
        }
        // A column or check line before the first T has no table to belong to.
        if (tabelas.empty()) throw falha();
        // This reference is good for the current line only: a later push_back may move the tables,
        // so it is taken anew each time.
        TTabela &t = tabelas.back();
        if (k == QLatin1String("C")) {
            if (f.size() != 3 || f[1].isEmpty() || f[2].isEmpty()) throw falha();
            t.Colunas.push_back({f[1], f[2]});
        } else if (k == QLatin1String("A")) {
            if (f.size() < 3 || f.size() > 5 || f[1].isEmpty() || f[2].isEmpty()) throw falha();
            TVerificacao v;
            v.Tipo = TTipoVerificacao::Adiciona;
            v.Coluna = f[1];
            v.TipoTexto = f[2];
            // An empty executor field leaves Executor unset, so a line can give a fill rule in the
            // fifth field without naming an executor.
            if (f.size() > 3 && !f[3].isEmpty()) v.Executor = TExecutor::Parse(f[3]);
            if (f.size() > 4) v.Preenche = PreencheDoTexto(f[4], n);
            t.Verificacoes.push_back(std::move(v));
        } else if (k == QLatin1String("W")) {
            if (f.size() != 4) throw falha();
            TVerificacao v;
            v.Tipo = TTipoVerificacao::Largura;
            v.Coluna = f[1];
            bool ok = false;
            v.Largura = f[2].toInt(&ok);
            if (!ok || v.Largura <= 0) throw falha();
            // Unlike an A line, a width check must name its executor; an empty field makes Parse
            // throw.
            v.Executor = TExecutor::Parse(f[3]);
            t.Verificacoes.push_back(std::move(v));
        } else if (k == QLatin1String("K")) {
            if (f.size() != 3) throw falha();
            TVerificacao v;
            v.Tipo = TTipoVerificacao::Tipo;
            v.Coluna = f[1];
            v.TipoTexto = f[2];
            t.Verificacoes.push_back(std::move(v));
        } else {
            throw falha();
        }
    }
    return tabelas;
}

const std::vector<TTabela> &ErpTabelas() {
    static const std::vector<TTabela> tabelas = LeErpTabelas(QString::fromUtf8(ErpTablesText));
    return tabelas;
}

// ---- types

namespace {

int Armazenamento(int precision) {  // dialect 3 storage of an exact number
    return precision <= 4 ? 7 : precision <= 9 ? 8 : 16;
}

int Largura(int fieldType) {  // bytes of an exact number's storage
    return fieldType == 7 ? 2 : fieldType == 8 ? 4 : 8;
}

bool Exato(const TTipoCatalogo &t) {
    return t.FieldType == 7 || t.FieldType == 8 || t.FieldType == 16;
}

// The most decimal digits a value can have: the declared precision of a NUMERIC or DECIMAL,
// otherwise the digits of the storage's largest number, such as 10 for 2147483647.
int PrecisaoEfetiva(const TTipoCatalogo &t) {
    if (t.SubType != 0 && t.Precision > 0) return t.Precision;
    return t.FieldType == 7 ? 5 : t.FieldType == 8 ? 10 : 19;
}

}  // namespace

// The pattern is anchored at the start only, so a trailing DEFAULT is ignored. TIMESTAMP must
// stand before TIME, which would otherwise match its first four letters. Groups that are absent
// convert to 0. "NUMERIC(13,2)" gives SubType 1, Precision 13, Scale 2 and, being over 9 digits,
// FieldType 16.
TTipoCatalogo TipoDoTexto(const QString &tipo) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(VARCHAR|CHAR|INTEGER|SMALLINT|BIGINT|NUMERIC|DECIMAL|DATE|TIMESTAMP|TIME|BLOB)\s*)"
                       R"((?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*(?:SUB_TYPE\s+(\d+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tipo);
    if (!m.hasMatch()) throw Exception(QStringLiteral("Tipo de campo desconhecido: ") + tipo);
    TTipoCatalogo t;
    const QString nome = m.captured(1).toUpper();
    const int a = m.captured(2).toInt();
    const int b = m.captured(3).toInt();
    if (nome == QLatin1String("VARCHAR")) { t.FieldType = 37; t.Length = a; }
    else if (nome == QLatin1String("CHAR")) { t.FieldType = 14; t.Length = a; }
    else if (nome == QLatin1String("INTEGER")) t.FieldType = 8;
    else if (nome == QLatin1String("SMALLINT")) t.FieldType = 7;
    else if (nome == QLatin1String("BIGINT")) t.FieldType = 16;
    else if (nome == QLatin1String("NUMERIC") || nome == QLatin1String("DECIMAL")) {
        const bool dec = nome == QLatin1String("DECIMAL");
        t.SubType = dec ? 2 : 1;
        t.Precision = a;
        t.Scale = b;
        // DECIMAL keeps at least four bytes
        t.FieldType = (dec && a <= 4) ? 8 : Armazenamento(a);
    } else if (nome == QLatin1String("DATE")) t.FieldType = 12;
    else if (nome == QLatin1String("TIME")) t.FieldType = 13;
    else if (nome == QLatin1String("TIMESTAMP")) t.FieldType = 35;
    else { t.FieldType = 261; t.SubType = m.captured(4).toInt(); }
    static const QRegularExpression nn(QStringLiteral(R"(NOT\s+NULL)"), QRegularExpression::CaseInsensitiveOption);
    // Searched in the whole text, since NOT NULL may follow a DEFAULT.
    t.NotNull = nn.match(tipo).hasMatch();
    return t;
}

// The blanks before NOT NULL go with it: "VARCHAR(03) NOT NULL" becomes "VARCHAR(03)".
QString TipoSemNotNull(const QString &tipo) {
    static const QRegularExpression nn(QStringLiteral(R"(\s*NOT\s+NULL)"), QRegularExpression::CaseInsensitiveOption);
    QString s = tipo;
    s.replace(nn, QString());
    return s.trimmed();
}

bool TTipoCatalogo::MesmoTipo(const TTipoCatalogo &o) const {
    if (FieldType != o.FieldType) return false;
    if (FieldType == 37 || FieldType == 14) return Length == o.Length;
    if (FieldType == 261) return SubType == o.SubType;
    if (Exato(*this)) {
        // Plain integers are compared without Precision. Once either side is NUMERIC or DECIMAL
        // all three values count, so NUMERIC(9,2) and DECIMAL(9,2) differ although both are stored
        // as FieldType 8.
        if (SubType == 0 && o.SubType == 0) return Scale == o.Scale;
        return SubType == o.SubType && Precision == o.Precision && Scale == o.Scale;
    }
    return true;
}

// Leaves NotNull out. An exact number is written as NUMERIC or DECIMAL only if it has both a
// SubType and a Precision; otherwise its storage names the type.
QString TTipoCatalogo::Texto() const {
    switch (FieldType) {
    case 37: return QStringLiteral("VARCHAR(%1)").arg(Length);
    case 14: return QStringLiteral("CHAR(%1)").arg(Length);
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 261: return QStringLiteral("BLOB SUB_TYPE %1").arg(SubType);
    default: break;
    }
    if (SubType != 0 && Precision > 0)
        return QStringLiteral("%1(%2,%3)").arg(SubType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
            .arg(Precision).arg(Scale);
    return FieldType == 7 ? QStringLiteral("SMALLINT") : FieldType == 8 ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
}

// Date, time, BLOB and CHAR targets give false even when both types are equal, so a caller has to
// test MesmoTipo first.
bool ConversivelEmLugar(const TTipoCatalogo &de, const TTipoCatalogo &para) {
    if (para.FieldType == 37) {
        if (de.FieldType == 37 || de.FieldType == 14) return para.Length >= de.Length;
        // NUMERIC(13,2) needs 15 characters and a plain INTEGER 10 + 2 = 12.
        if (Exato(de)) return para.Length >= PrecisaoEfetiva(de) + 2;  // sign and point
        return false;
    }
    // NUMERIC(9,2) to NUMERIC(13,2) passes: same scale, 8 bytes against 4, and 11 integer digits
    // against 7. INTEGER to NUMERIC(9,0) fails, since 9 digits cannot hold 10.
    if (Exato(para) && Exato(de)) {
        // Firebird refuses a larger scale and a smaller storage; a smaller scale would round the
        // values and fewer integer digits would not hold them.
        return para.Scale == de.Scale && Largura(para.FieldType) >= Largura(de.FieldType)
            && PrecisaoEfetiva(para) - para.Scale >= PrecisaoEfetiva(de) - de.Scale;
    }
    return false;
}

}  // namespace ErpSchema
