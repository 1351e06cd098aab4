/*
 * Brings a local Firebird file up to the layout held in Tabelas() and Indices(), asking the
 * catalogue before a change and running only the statements whose result is not there yet. Each
 * table is either created whole or taken through its upgrade steps, and the indexes follow once
 * the tables exist. Reads and statements share the one FQuery, so a result must be used before the
 * next call resets it. The column lists in FCampos spare repeated openings of a table and are
 * dropped whenever a statement is about to run.
 */
#include "Tarvondo.Database.h"
#include "Infra.QueryEngine.h"

using namespace Tarvondo::Esquema;

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

// A name as an SQL string literal.
QString Q(const QString &valor)
{
    QString v = valor;
    // Doubling the quote keeps it inside the literal: D'A becomes 'D''A'.
    v.replace(QLatin1Char('\''), S("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

}  // namespace

TBancoDeDados::TBancoDeDados(TDbEngineAbstract *aBanco, ISessaoForcarAtualizacao &aSessao)
    : FSessao(aSessao), FQuery(TQueryEngine::New(aBanco))
{
}

TBancoDeDados::TBancoDeDados(IQueryEnginePtr aQuery, ISessaoForcarAtualizacao &aSessao)
    : FSessao(aSessao), FQuery(std::move(aQuery))
{
}

TBancoDeDados::~TBancoDeDados() = default;

void TBancoDeDados::VerficarBancoDeDados()
{
    CriarTabelas();
    CriarIndices();
}

void TBancoDeDados::Continuar()
{
    // Without a callback the check cannot be interrupted; with one, the exception leaves from here
    // before the pending read or statement starts.
    if (FInterrompida && FInterrompida())
        throw EVerificacaoInterrompida(QStringLiteral("Verificação do banco de dados local interrompida."));
}

void TBancoDeDados::Executar(const QStringList &linhas)
{
    Continuar();
    FQuery->Reset();
    for (const QString &linha : linhas)
        FQuery->Add(linha);
    // Dropped before Exec, so that even a statement that fails leaves no outdated column list
    // behind.
    FCampos.clear();
    FQuery->Exec(false);
}

bool TBancoDeDados::AbrirTemLinha(const QStringList &linhas)
{
    Continuar();
    FQuery->Reset();
    for (const QString &linha : linhas)
        FQuery->Add(linha);
    FQuery->Open();
    return !FQuery->DataSet().IsEmpty();
}

void TBancoDeDados::Status(const QString &texto)
{
    if (FStatus) FStatus(texto);
    // The status takes events: an end asked for meanwhile is seen at once.
    Continuar();
}

bool TBancoDeDados::ExisteTabela(const QString &tabela)
{
    Status(QStringLiteral("Verificando tabela %1...").arg(tabela));
    return AbrirTemLinha({S("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 AND "
                            "RDB$RELATION_NAME = ") + Q(tabela)});
}

bool TBancoDeDados::ExisteCampo(const QString &campo, const QString &tabela)
{
    Status(QStringLiteral("Verificando campo %1 na tabela %2...").arg(campo, tabela));
    auto conhecidos = FCampos.find(tabela);
    // The first question about a table opens it and keeps its columns; later ones are answered
    // from memory until a statement clears the map.
    if (conhecidos == FCampos.end()) {
        // Opening with FIRST 0 reads only the table's columns, whatever its size.
        FQuery->Reset();
        FQuery->Add(S("SELECT FIRST 0 * FROM ") + tabela);
        FQuery->Open();
        conhecidos = FCampos.emplace(tabela, FQuery->DataSet().FieldNames()).first;
    }
    return conhecidos->second.contains(campo, Qt::CaseInsensitive);
}

bool TBancoDeDados::ExisteIndice(const QString &tabela, const QString &indice)
{
    Status(QStringLiteral("Verificando índice %1 da tabela %2...").arg(indice, tabela));
    return AbrirTemLinha({S("SELECT RDB$RELATION_NAME, RDB$INDEX_NAME"), S("FROM RDB$INDICES"),
                          S("WHERE RDB$RELATION_NAME = ") + Q(tabela), S("AND RDB$INDEX_NAME = ") + Q(indice)});
}

bool TBancoDeDados::ConferirTipoCampo(const QString &campo, const QString &tabela, int tamanho, int escala,
                                      quint8 tipo)
{
    Status(QStringLiteral("Verificando tamanho do campo %1 da tabela %2...").arg(campo, tabela));
    FQuery->Reset();
    FQuery->Add(S("select rf.rdb$field_name, rf.rdb$relation_name, rf.rdb$field_source,"));
    FQuery->Add(S("f.rdb$field_type, t.rdb$type_name, f.rdb$field_length,"));
    FQuery->Add(S("f.rdb$field_scale, f.rdb$field_precision, f.rdb$field_sub_type,"));
    FQuery->Add(S("f.rdb$character_length from"));
    FQuery->Add(S("rdb$relation_fields rf join"));
    FQuery->Add(S(" rdb$fields f join"));
    // RDB$TYPES explains the codes of many catalogue fields, so the join is limited to
    // RDB$FIELD_TYPE; otherwise one column could come back once for each meaning of its number.
    FQuery->Add(S("   rdb$types t on t.rdb$field_name = ") + Q(S("RDB$FIELD_TYPE")) + S(" and"));
    FQuery->Add(S("                  f.rdb$field_type = t.rdb$type"));
    FQuery->Add(S(" on rf.rdb$field_source = f.rdb$field_name where"));
    FQuery->Add(S("(rf.rdb$field_name = ") + Q(campo) + S(" and"));
    FQuery->Add(S("rf.rdb$relation_name = ") + Q(tabela) + S(")"));
    FQuery->Open();

    TDataSet &ds = FQuery->DataSet();
    if (ds.IsEmpty())
        return false;  // no such column: a type that cannot match
    ds.First();
    switch (tipo) {
    case 1:
        return ds.FieldByName(S("rdb$field_length")).AsInteger() == tamanho &&
               ds.FieldByName(S("rdb$field_scale")).AsInteger() == escala;
    // Firebird keeps decimal places as a negative scale, while this case takes them as a positive
    // count: 15 and 2 match a NUMERIC(15,2), stored with precision 15 and scale -2. The case above
    // compares the scale with its sign as stored.
    case 0:
        return ds.FieldByName(S("rdb$field_precision")).AsInteger() == tamanho &&
               ds.FieldByName(S("rdb$field_scale")).AsInteger() == -escala;
    default:
        return false;
    }
}

void TBancoDeDados::CriarTabela(const TTabela &tabela)
{
    Executar(LinhasCriacao(tabela));
    // A new table that must hold a default row gets it now, not only at the next start.
    for (const TPassoAtualizacao &passo : tabela.Atualizacao)
        if (const auto *linha = std::get_if<TLinhaPadrao>(&passo))
            GarantirLinhaPadrao(*linha);
}

void TBancoDeDados::AtualizarTabela(const TTabela &tabela)
{
    for (const TPassoAtualizacao &passo : tabela.Atualizacao) {
        if (const auto *campo = std::get_if<TCampoTardio>(&passo)) {
            // The statements in Antes may themselves bring the column in. Executar clears FCampos,
            // so the test below reads the table again and skips the ADD if the column is now
            // there.
            if (!campo->Antes.empty() && !ExisteCampo(campo->Nome, tabela.Nome))
                for (const QStringList &sql : campo->Antes)
                    Executar(sql);
            if (!ExisteCampo(campo->Nome, tabela.Nome)) {
                Executar(LinhasCampoTardio(tabela.Nome, *campo));
                if (campo->ForcarProdutos)
                    FSessao.SetForcarAtualizacaoGeralProdutos(true);
                for (const QStringList &sql : campo->Depois)
                    Executar(sql);
            }
        } else if (const auto *ajuste = std::get_if<TAjusteTipo>(&passo)) {
            if (!ConferirTipoCampo(ajuste->Campo, tabela.Nome, ajuste->Tamanho, ajuste->Escala, ajuste->Tipo))
                Executar({ajuste->Sql});
        } else if (const auto *linha = std::get_if<TLinhaPadrao>(&passo)) {
            GarantirLinhaPadrao(*linha);
        }
    }
}

void TBancoDeDados::SubstituirLeiauteAntigo(const TTabela &tabela)
{
    // The order of the two tests matters: ExisteCampo opens the table, which must exist for that.
    // After the drops, CriarTabelas asks for the table again and takes the creation path.
    if (!ExisteTabela(tabela.Nome) || ExisteCampo(tabela.CampoDoLeiauteAtual, tabela.Nome))
        return;
    for (const QString &nome : tabela.RemoverJunto)
        if (ExisteTabela(nome))
            Executar({S("DROP TABLE ") + nome + QLatin1Char(';')});
}

void TBancoDeDados::GarantirLinhaPadrao(const TLinhaPadrao &linha)
{
    if (AbrirTemLinha({linha.Consulta}))
        return;
    FQuery->Reset();
    for (const QString &texto : linha.Insercao)
        FQuery->Add(texto);
    FCampos.clear();
    for (const auto &[nome, valor] : linha.Valores) {
        auto &param = FQuery->Params().ParamByName(nome);
        if (valor.typeId() == QMetaType::Int)
            param.SetAsInteger(valor.toInt());
        else
            param.SetAsFloat(valor.toDouble());
    }
    FQuery->Exec(false);
}

void TBancoDeDados::CriarTabelas()
{
    for (const TTabela &tabela : Tabelas()) {
        if (!tabela.CampoDoLeiauteAtual.isEmpty())
            SubstituirLeiauteAntigo(tabela);
        if (!ExisteTabela(tabela.Nome))
            CriarTabela(tabela);
        else
            AtualizarTabela(tabela);
    }
}

void TBancoDeDados::CriarIndices()
{
    // An index is recognised by table and name alone, so changed columns need a new index name to
    // reach existing files.
    for (const TIndice &indice : Indices())
        if (!ExisteIndice(indice.Tabela, indice.Nome))
            Executar({indice.Sql()});
}
