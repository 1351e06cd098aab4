/*
 * Brings the objects around the tables up to the schema's lists: a step asks the catalogue through
 * an EXISTE probe of FArq and, on a no, sends the DDL through Comando. SQL travels through one
 * shared text held by FArq, which probes such as EXISTEVIEW overwrite, so a text meant for
 * CRIA_VIEW has to be written after the probe. Statements run through FArq.Executa, which looks
 * after the cached probe answers. An empty database name means the main one. Adding a key column
 * has a fixed order: column, sequence, trigger, numbering, NOT NULL, constraint.
 */
#include "U_ARQUIVOS.Objetos.h"
#include "Rtl.SysUtils.h"
#include "Rtl.Exception.h"

using namespace ErpSchema;

namespace {

// A delimited identifier: a name read from data goes into DDL as exactly that name.
QString Identificador(const QString &s) {
    // Inner quotes are doubled before the outer ones go on: A"B becomes "A""B". Without the
    // doubling, a quote inside the name would end the identifier early.
    QString r = s;
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

QString Texto(const Fb::TFbRow &row, size_t i) {
    return i < row.size() && !row[i].IsNull() ? row[i].AsString().trimmed() : QString();
}

const TExecutor &QueryTMP() {
    static const TExecutor e = TExecutor::Parse(QStringLiteral("Q:F_DM.TMP"));
    return e;
}

const TExecutor &QueryTMPBase() {
    static const TExecutor e = TExecutor::Parse(QStringLiteral("Q:dmBase.TMP"));
    return e;
}

TExecutor Tabela(const QString &nome) {
    return TExecutor::Parse(QStringLiteral("T:") + nome);
}

}  // namespace

TVerificaObjetos::TVerificaObjetos(TF_ARQUIVOS &arquivos, IErpBanco &banco) : FArq(arquivos), FBanco(banco) {}

// Resolving twice does no harm: a name that is not blank comes back as it is. Methods that resolve
// first and then call Abre or Comando, which resolve again, rely on that.
QString TVerificaObjetos::Banco(const QString &wNomeBanco) const {
    return wNomeBanco.trimmed().isEmpty() ? FBanco.NomeBanco(TBanco::Principal) : wNomeBanco;
}

void TVerificaObjetos::PoeNoTexto(const QStringList &linhas) {
    FArq.LimpaComandoSQL();
    for (const auto &l : linhas) FArq.AdicionaComandoSQL(l);
}

// Goes to FBanco and not through FArq.Executa, so a read leaves the cached probe answers in place.
Fb::TFbResult TVerificaObjetos::Abre(const QString &banco, const QStringList &linhas) {
    PoeNoTexto(linhas);
    return FBanco.AbreQuery(Banco(banco), FArq.MemoCOMANDO().join(QStringLiteral("\r\n")));
}

// DDL and updates pass through FArq.Executa because it updates or drops the cached probe answers;
// run directly on FBanco, a sequence just created could still be reported as missing.
void TVerificaObjetos::Comando(const QString &banco, const TExecutor &executor, const QStringList &linhas) {
    PoeNoTexto(linhas);
    FArq.Executa(Banco(banco), executor, FArq.MemoCOMANDO().join(QStringLiteral("\r\n")));
}

void TVerificaObjetos::Mensagem(const QString &texto) {
    if (FMensagem) FMensagem(texto, QStringLiteral("Aviso do sistema"));
    else FBanco.GravaLogSQL(texto);
}

void TVerificaObjetos::Aviso(const QString &texto) {
    FAvisos.append(texto);
    FBanco.GravaLogSQL(texto);
}

// ---- sequences and the view

void TVerificaObjetos::VERIFICA_SEQUENCIAS() {
    if (!FArq.EXISTESEQUENCIA(QStringLiteral("SEQ_LOTEEVENTOCTE"), QString(), QString()))
        Comando(QString(), Tabela(QStringLiteral("TMP")), {QStringLiteral("CREATE SEQUENCE SEQ_LOTEEVENTOCTE")});
    for (const char *s : {"SEQ_CADASTROS_ECOMMERCE", "SEQ_PRODUTOS_ECOMMERCE"}) {
        const QString nome = QLatin1String(s);
        if (FArq.EXISTESEQUENCIA(nome, QString(), QString())) continue;
        Comando(QString(), QueryTMP(), {QStringLiteral("CREATE SEQUENCE ") + nome});
        // Set only in the run that creates the sequence, so numbers handed out since then are not
        // reset. SET GENERATOR gives the current value: the first GEN_ID by 1 returns 1073741825.
        Comando(QString(), QueryTMP(), {QStringLiteral("SET GENERATOR ") + nome + QStringLiteral(" TO 1073741824")});
    }
}

void TVerificaObjetos::VERIFICA_VIEWS() {
    if (FArq.EXISTEVIEW(QStringLiteral("SALDOESTOQUE"), QString())) return;
    FArq.LimpaComandoSQL();
    // COALESCE counts a missing quantity as 0; without it one NULL would make that row's
    // difference NULL and SUM would leave the row out. A product with ESTOQUE 10, QTDETRANSITO 2,
    // QTDERESERVA 3 and the rest NULL gets DISPONIVEL 10 - 5 = 5.
    for (const char *l : {
             "CREATE OR ALTER VIEW SALDOESTOQUE(EMPCODIGO,PROCODIGO,ESTOQUE,QTDETRANSITO,QTDERESERVA,QTDEGARANTIA,QTDEECOMMERCE,DISPONIVEL)",
             "AS",
             "SELECT EMPCODIGO,PROCODIGO,",
             "SUM(COALESCE(ESTOQUE,0)) AS ESTOQUE,",
             "SUM(COALESCE(QTDETRANSITO,0)) AS QTDETRANSITO,",
             "SUM(COALESCE(QTDERESERVA,0)) AS QTDERESERVA,",
             "SUM(COALESCE(QTDEGARANTIA,0)) AS QTDEGARANTIA,",
             "SUM(COALESCE(QTDEECOMMERCE,0)) AS QTDEECOMMERCE,",
             "SUM(COALESCE(ESTOQUE,0) - (COALESCE(QTDETRANSITO,0)+COALESCE(QTDERESERVA,0)+COALESCE(QTDEGARANTIA,0)+COALESCE(QTDEECOMMERCE,0) )) AS DISPONIVEL",
             "FROM PROE",
             "GROUP BY EMPCODIGO,PROCODIGO",
             "ORDER BY EMPCODIGO,PROCODIGO"})
        FArq.AdicionaComandoSQL(QString::fromUtf8(l));
    CRIA_VIEW(QStringLiteral("SALDOESTOQUE"), QString());
}

namespace {

// The database's own message inside an executor's failure text.
QString Motivo(const QString &mensagem) {
    static const QString marca = QStringLiteral("Excessão: ");
    const int i = mensagem.indexOf(marca);
    return i < 0 ? mensagem : mensagem.mid(i + marca.size());
}

}  // namespace

void TVerificaObjetos::CRIA_VIEW(const QString &WNOMEVIEW, const QString &wNomeBanco) {
    try {
        FArq.Executa(Banco(wNomeBanco), Tabela(QStringLiteral("SQLDataSet")),
                       FArq.MemoCOMANDO().join(QStringLiteral("\r\n")));
    } catch (const Exception &e) {
        Mensagem(QStringLiteral("Não foi possível criar a VIEW ") + WNOMEVIEW + QStringLiteral("\rMotivo: ")
                 + Motivo(e.Message()));
    }
}

// ---- indexes

void TVerificaObjetos::VERIFICA_INDICES() {
    for (const auto &i : ErpIndices()) {
        FArq.WNOMETABELA = i.Tabela;
        const QString banco = i.Banco == TBanco::Principal ? QString() : FBanco.NomeBanco(i.Banco);
        // Table and index name decide; the columns are not compared, so a changed definition
        // reaches a database that has the index only under a new name.
        if (FArq.EXISTEINDICE(i.Tabela, i.Nome(), banco)) continue;
        // Before CADI07 is built, blank CPF and CNPJ values turn into NULL: a CPF of three spaces
        // trims to '' and is cleared, one with digits stays. Once the index exists this no longer
        // runs.
        if (i.Nome() == QLatin1String("CADI07")) {
            Comando(banco, Tabela(QStringLiteral("CAD")), {QStringLiteral("UPDATE CAD SET CPF = NULL WHERE TRIM(CPF) = ''")});
            Comando(banco, Tabela(QStringLiteral("CAD")), {QStringLiteral("UPDATE CAD SET CNPJ = NULL WHERE TRIM(CNPJ) = ''")});
        }
        Comando(banco, i.Executor, {i.Comando()});
    }
}

// ---- foreign keys

QString TVerificaObjetos::TabelaDoCatalogo(const QString &nome) {
    const QString t = nome.trimmed();
    if (t.isEmpty()) return {};
    // An unquoted name in DDL is the upper-case name; an exact catalogue name wins.
    const auto r = Abre(QString(), {QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"),
                                    QStringLiteral("WHERE RDB$SYSTEM_FLAG=0 AND RDB$VIEW_BLR IS NULL"),
                                    QStringLiteral("AND RDB$RELATION_NAME IN (") + Rtl::QuotedStr(t) + QStringLiteral(", ")
                                        + Rtl::QuotedStr(t.toUpper()) + QLatin1Char(')')});
    QString achado;
    for (const auto &row : r.Rows) {
        const QString n = Texto(row, 0);
        if (n == t) return n;
        // Held back and not returned at once, because the exact name may come in the second row.
        // For "Mvs" with only MVS in the catalogue the result is MVS; with both there it is Mvs,
        // whatever the row order.
        achado = n;
    }
    return achado;
}

void TVerificaObjetos::VERIFICA_CHAVES_ESTRANGEIRAS() {
    // A company code that is not a number becomes NULL in the text; "= NULL" matches no row, so
    // the TEC loop does nothing and only the fixed list below it runs.
    const auto tec = Abre(QString(), {QStringLiteral("SELECT TEC.TABELA"), QStringLiteral("FROM TEC"),
                                      QStringLiteral("WHERE TEC.EMPCODIGO = ") + FormataCodigoSQL(FCodigoEmpresa),
                                      QStringLiteral("AND TEC.TABELA <> '' ")});
    for (const auto &row : tec.Rows) {
        const QString lido = row.empty() || row[0].IsNull() ? QString() : row[0].AsString();
        const QString tabela = TabelaDoCatalogo(lido);
        if (tabela.isEmpty()) {
            Aviso(QStringLiteral("Tabela ") + lido.trimmed() + QStringLiteral(" de TEC não existe no banco de dados: ignorada."));
            continue;
        }
        FArq.WNOMETABELA = tabela;
        // The quoted form is for places where the name is part of the SQL, as in EXISTECAMPO's
        // SELECT and the DDL; EXISTECHAVE compares names as values and gets the plain one.
        const QString id = Identificador(tabela);
        if (!FArq.EXISTECAMPO(QStringLiteral("TECREGCONTROLE"), id, QString()))
            Comando(QString(), QueryTMPBase(), {QStringLiteral("ALTER TABLE ") + id, QStringLiteral("ADD TECREGCONTROLE INTEGER")});
        // MVS gives MVSFK_TECREG. The column is added before the constraint that names it;
        // EMPCODIGO is not added here, so the table must have it already or the server refuses the
        // key and the step ends.
        const QString chave = tabela + QStringLiteral("FK_TECREG");
        if (!FArq.EXISTECHAVE(chave, QString()))
            Comando(QString(), QueryTMP(),
                    {QStringLiteral("ALTER TABLE ") + id + QStringLiteral(" ADD CONSTRAINT ") + Identificador(chave)
                     + QStringLiteral(" FOREIGN KEY(TECREGCONTROLE,EMPCODIGO)  REFERENCES TECREG(CONTROLE,EMPCODIGO)")});
    }
    for (const auto &c : ErpChaves()) {
        FArq.WNOMETABELA = c.Tabela;
        if (FArq.EXISTECHAVE(c.Nome(), QString())) continue;
        Comando(QString(), c.Executor, QStringList{c.Comando()} + c.Acoes);
    }
}

// ---- primary keys and numbering

bool TVerificaObjetos::TestaCampoNulo(const QString &WCampo, const QString &WTabela, const QString &wNomeBanco) {
    // True means the column is NOT NULL already, so callers set the constraint when this returns
    // false. In the query below, a column the catalogue does not know also gives false.
    const QStringList sql{QStringLiteral("SELECT * FROM RDB$RELATION_FIELDS"),
                          QStringLiteral("WHERE RDB$FIELD_NAME = ") + Rtl::QuotedStr(WCampo) + QStringLiteral(" AND"),
                          QStringLiteral("RDB$RELATION_NAME = ") + Rtl::QuotedStr(WTabela)};
    if (auto *s = FArq.Sondagens(Banco(wNomeBanco))) {
        PoeNoTexto(sql);
        return s->CampoNotNull(WCampo, WTabela);
    }
    const auto r = Abre(Banco(wNomeBanco), sql);
    const int i = r.IndexOf(QStringLiteral("RDB$NULL_FLAG"));
    return !r.Rows.empty() && i >= 0 && Texto(r.Rows[0], size_t(i)) == QLatin1String("1");
}

// The system tables are read-only: the server's own statement sets the flag, and checks the rows.
void TVerificaObjetos::AlteraRestricaoNull(const QString &WCampo, const QString &WTabela, const QString &WFlag,
                                           const QString &wNomeBanco) {
    // "1" sets the constraint, any other flag drops it. Setting fails while a row holds NULL, so
    // the values must be filled in first.
    Comando(Banco(wNomeBanco), QueryTMPBase(),
            {QStringLiteral("ALTER TABLE ") + WTabela,
             QStringLiteral("ALTER ") + WCampo
                 + (WFlag == QLatin1String("1") ? QStringLiteral(" SET NOT NULL") : QStringLiteral(" DROP NOT NULL"))});
}

QStringList TVerificaObjetos::GatilhosAtivos(const QString &banco, const QString &tabela, const QString &exceto) {
    const auto r = Abre(banco, {QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS"),
                                QStringLiteral("WHERE COALESCE(RDB$TRIGGER_INACTIVE,0) = 0"),
                                QStringLiteral("AND RDB$TRIGGER_NAME <> ") + Rtl::QuotedStr(exceto),
                                QStringLiteral("AND RDB$RELATION_NAME = ") + Rtl::QuotedStr(tabela)});
    QStringList l;
    for (const auto &row : r.Rows) l.append(Texto(row, 0));
    return l;
}

// Only the triggers that were active go off, and exactly those come back on, also after a failure.
void TVerificaObjetos::Numera(const QString &banco, const QString &tabela, const QString &gatilho) {
    const QStringList ativos = GatilhosAtivos(banco, tabela, gatilho);
    QStringList desligados;
    try {
        for (const auto &g : ativos) {
            Comando(banco, QueryTMP(), {QStringLiteral("ALTER TRIGGER ") + Identificador(g) + QStringLiteral(" INACTIVE")});
            // Noted after the statement succeeds: if the third of three triggers fails to go off,
            // only the first two are switched on again.
            desligados.append(g);
        }
        // The zero is not what ends up in the rows: the trigger in gatilho, still on, sees ID 0 on
        // the update and puts the next generator value there. With a new generator three rows get
        // 1, 2 and 3. Without that trigger the rows would keep 0.
        Comando(banco, QueryTMP(), {QStringLiteral("UPDATE ") + tabela, QStringLiteral("SET ID = 0")});
    } catch (...) {
        for (const auto &g : desligados) {
            try {
                Comando(banco, QueryTMP(), {QStringLiteral("ALTER TRIGGER ") + Identificador(g) + QStringLiteral(" ACTIVE")});
            } catch (...) {  // the first failure is the one to report
            }
        }
        throw;
    }
    for (const auto &g : desligados)
        Comando(banco, QueryTMP(), {QStringLiteral("ALTER TRIGGER ") + Identificador(g) + QStringLiteral(" ACTIVE")});
}

// A table that already holds keys (an upgraded database) would get its first generated key from
// 1 and collide: the new generator starts at the highest key.
void TVerificaObjetos::IniciaGerador(const QString &banco, const QString &tabela, const QString &coluna,
                                     const QString &gerador) {
    const auto maior = Abre(banco, {QStringLiteral("SELECT MAX(") + coluna + QStringLiteral(") FROM ") + tabela});
    // Stays false for an empty table, whose MAX is NULL and reads as '', so the generator keeps
    // its start. A highest key of 57 sets it to 57 and the next key is 58.
    bool inteiro = false;
    const qlonglong valor = maior.Rows.empty() ? 0 : Texto(maior.Rows[0], 0).toLongLong(&inteiro);
    if (!inteiro || valor <= 0) return;
    Comando(banco, QueryTMP(), {QStringLiteral("SET GENERATOR ") + gerador + QStringLiteral(" TO ") + QString::number(valor)});
}

// The old key is dropped only when the new one will hold: no duplicate values under the new
// columns and no foreign key leaning on the old one. Otherwise the table keeps its old key and the
// step stops as for a refused statement.
void TVerificaObjetos::TrocaChave(const QString &banco, const QString &tabela, const QString &colunas) {
    const QString antiga = tabela + QStringLiteral("PK01");
    QString motivo;
    // The checks come before the DROP because each statement has its own transaction: a refused
    // ADD would not bring the old key back. For CONTROLE,EMPCODIGO the pairs (5,1) and (5,2) pass,
    // while (5,1) twice stops the change.
    if (!Abre(banco, {QStringLiteral("SELECT FIRST 1 1 FROM ") + tabela, QStringLiteral("GROUP BY ") + colunas,
                      QStringLiteral("HAVING COUNT(*) > 1")})
             .Rows.empty())
        motivo = QStringLiteral("valores repetidos em ") + tabela + QStringLiteral(" (") + colunas + QLatin1Char(')');
    else if (!Abre(banco, {QStringLiteral("SELECT FIRST 1 TRIM(RDB$CONSTRAINT_NAME) FROM RDB$REF_CONSTRAINTS"),
                           QStringLiteral("WHERE RDB$CONST_NAME_UQ = ") + Rtl::QuotedStr(antiga)})
                  .Rows.empty())
        motivo = QStringLiteral("a chave ") + antiga + QStringLiteral(" é referenciada por chave estrangeira");
    if (!motivo.isEmpty())
        throw Exception(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: ") + motivo);
    Comando(banco, QueryTMP(), {QStringLiteral("ALTER TABLE ") + tabela, QStringLiteral("DROP CONSTRAINT ") + antiga});
    Comando(banco, QueryTMP(), {QStringLiteral("ALTER TABLE ") + tabela, QStringLiteral("ADD CONSTRAINT PK_") + tabela
                                    + QStringLiteral(" PRIMARY KEY(") + colunas + QLatin1Char(')')});
}

void TVerificaObjetos::VERIFICA_CHAVES_PRIMARIAS(const QString &wNomeBDados, const QString &vTabelaEspcefica) {
    const QString D = Banco(wNomeBDados);
    QStringList sql{QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) AS TABLE_NAME"), QStringLiteral("FROM RDB$RELATIONS"),
                    QStringLiteral("WHERE RDB$SYSTEM_FLAG=0"), QStringLiteral("AND RDB$RELATION_TYPE=0"),
                    QStringLiteral("AND RDB$RELATION_NAME <> 'SEQ'")};
    if (!vTabelaEspcefica.trimmed().isEmpty())
        sql.append(QStringLiteral("AND RDB$RELATION_NAME = ") + Rtl::QuotedStr(vTabelaEspcefica.trimmed()));
    QStringList tabelas;
    for (const auto &row : Abre(D, sql).Rows) tabelas.append(Texto(row, 0));

    for (const QString &T : tabelas) {
        FArq.WNOMETABELA = T;
        QString K;
        // The first match wins: a table with both ID and CODIGO is keyed on ID. With none of the
        // three, an ID column is added.
        for (const char *c : {"CONTROLE", "ID", "CODIGO"})
            if (FArq.EXISTECAMPO(QLatin1String(c), T, D)) {
                K = QLatin1String(c);
                break;
            }
        const bool nova = K.isEmpty();
        if (nova) {
            // Firebird refuses a NOT NULL column without a value on a table with rows: the
            // column comes in nullable, gets its numbers, then the constraint.
            K = QStringLiteral("ID");
            Comando(D, QueryTMP(), {QStringLiteral("ALTER TABLE ") + T, QStringLiteral("ADD ID INTEGER")});
        } else if (!TestaCampoNulo(K, T, D)) {
            AlteraRestricaoNull(K, T, QStringLiteral("1"), D);
        }
        // For MVS keyed on CONTROLE: SEQ_MVSCONTROLE, trigger MVS_BI_AUTOINC_CONTROLE, key PK_MVS.
        // TF_ARQUIVOS::Numera builds the generator name the same way, so one created there is
        // found here and not restarted.
        const QString gerador = QStringLiteral("SEQ_") + T + K;
        if (!FArq.EXISTESEQUENCIA(gerador, T, D)) {
            Comando(D, QueryTMP(), {QStringLiteral("CREATE SEQUENCE ") + gerador});
            if (!nova) IniciaGerador(D, T, K, gerador);
        }
        const QString gatilho = T + QStringLiteral("_BI_AUTOINC_") + K;
        // A key of 0 or NULL takes the next number. A key given by hand lifts the generator: at
        // 10, inserting 25 adds 15 and the next is 26, while inserting 7 changes nothing.
        if (!FArq.EXISTETRIGGER(gatilho, T, D))
            Comando(D, QueryTMP(),
                    {QStringLiteral("CREATE TRIGGER ") + gatilho + QStringLiteral(" FOR ") + T,
                     QStringLiteral("ACTIVE BEFORE INSERT OR UPDATE POSITION 0"), QStringLiteral("AS"),
                     QStringLiteral("DECLARE VARIABLE tmp DECIMAL(18,0);"), QStringLiteral("BEGIN"),
                     QStringLiteral("  IF (COALESCE(NEW.") + K + QStringLiteral(",0) = 0) THEN"),
                     QStringLiteral("    NEW.") + K + QStringLiteral(" = GEN_ID(") + gerador + QStringLiteral(", 1);"),
                     QStringLiteral("  ELSE"), QStringLiteral("  BEGIN"),
                     QStringLiteral("    tmp = GEN_ID(") + gerador + QStringLiteral(", 0);"),
                     QStringLiteral("    IF (tmp < NEW.") + K + QStringLiteral(") THEN"),
                     QStringLiteral("      tmp = GEN_ID(") + gerador + QStringLiteral(", NEW.") + K + QStringLiteral(" - tmp);"),
                     QStringLiteral("  END"), QStringLiteral("END")});
        // Comes after the trigger, because Numera's update gets its numbers from it, and before
        // the primary key, which needs NOT NULL columns.
        if (nova) {
            Numera(D, T, gatilho);
            AlteraRestricaoNull(K, T, QStringLiteral("1"), D);
        }
        if (!FArq.EXISTECHAVE(QStringLiteral("PK_") + T, D)) {
            // Where the table has EMPCODIGO the key is K,EMPCODIGO, so two companies may use the
            // same number; the column must be NOT NULL before it can join a primary key.
            QString colunas = K;
            if (FArq.EXISTECAMPO(QStringLiteral("EMPCODIGO"), T, D)) {
                if (!TestaCampoNulo(QStringLiteral("EMPCODIGO"), T, D))
                    AlteraRestricaoNull(QStringLiteral("EMPCODIGO"), T, QStringLiteral("1"), D);
                colunas += QStringLiteral(",EMPCODIGO");
            }
            if (FArq.EXISTECHAVE(T + QStringLiteral("PK01"), D))
                TrocaChave(D, T, colunas);
            else
                Comando(D, QueryTMP(), {QStringLiteral("ALTER TABLE ") + T, QStringLiteral("ADD CONSTRAINT PK_") + T
                                            + QStringLiteral(" PRIMARY KEY(") + colunas + QLatin1Char(')')});
        }
    }
    // SEQ's key is checked in the main database whichever one was passed in; repeated calls find
    // it and do nothing.
    FArq.WNOMETABELA = QStringLiteral("SEQ");
    if (!FArq.EXISTECHAVE(QStringLiteral("SEQPK01"), QString()))
        Comando(QString(), Tabela(QStringLiteral("SEQ")),
                {QStringLiteral("ALTER TABLE SEQ ADD CONSTRAINT SEQPK01 PRIMARY KEY(EMPCODIGO,IDSEQ)")});
}
