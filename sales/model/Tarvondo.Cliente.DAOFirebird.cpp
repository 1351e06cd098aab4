/*
 * Looks customers up in CLI and turns the matching row into a TCliente. The public searches differ
 * only in their condition and parameter; all pass through Obter, which runs the query and hands
 * the current row to LerCliente. The returned object holds its own values and does not depend on
 * the query.
 */
#include "Tarvondo.Cliente.DAOFirebird.h"

#include "Infra.QueryEngine.h"
#include "Tarvondo.DAO.Transacao.h"

#include <QVariant>

// The repository keeps the bare engine pointer, so the engine must outlive every shared copy of
// the result.
IClienteDAOPtr TClienteDAOFirebird::New(TDbEngineAbstract *aDbEngine)
{
    return std::make_shared<TClienteDAOFirebird>(aDbEngine);
}

std::unique_ptr<TCliente> TClienteDAOFirebird::ObterPorId(TIdCliente aId)
{
    return Obter(QStringLiteral("WHERE CLI.CODIGO = :codigo"), QStringLiteral("codigo"), aId.Codigo);
}

std::unique_ptr<TCliente> TClienteDAOFirebird::ObterPorCodigo(int aCodigo)
{
    return Obter(QStringLiteral("WHERE CLI.CODIGO = :codigo"), QStringLiteral("codigo"), aCodigo);
}

std::unique_ptr<TCliente> TClienteDAOFirebird::ObterPorCnpj(const QString &aCnpj)
{
    return Obter(QStringLiteral("WHERE CLI.CNPJ = :cnpj"), QStringLiteral("cnpj"), aCnpj);
}

// The condition text must name the same parameter as aParametro. The value travels as a parameter
// and is never joined to the SQL text.
std::unique_ptr<TCliente> TClienteDAOFirebird::Obter(const QString &aWhere, const QString &aParametro,
                                                     const QVariant &aValor)
{
    return Tarvondo::DAO::NaTransacao(FDbEngine, [&]() -> std::unique_ptr<TCliente> {
        IQueryEnginePtr query = TQueryEngine::New(FDbEngine);
        query->Reset().Add(QStringLiteral("SELECT CLI.*")).Add(QStringLiteral("FROM CLI")).Add(aWhere);
        Fb::TFbParam &p = query->Params().ParamByName(aParametro);
        // The variant's type picks the binding: a CNPJ arrives as QString and is bound as text, a
        // code as an integer. Any other type would go through toInt(), which gives 0 when it
        // cannot convert.
        if (aValor.typeId() == QMetaType::QString)
            p.SetAsString(aValor.toString());
        else
            p.SetAsInteger(aValor.toInt());
        query->Open();
        // No match yields nullptr. With several matches only the first row is read, and as the
        // query has no ORDER BY, which one comes first is not fixed.
        if (query->DataSet().RecordCount() < 1) return nullptr;
        query->DataSet().First();
        return LerCliente(query->DataSet());
    });
}

// Reads the current row without moving the data set, so the caller must position it first and its
// SELECT must supply every column named below.
std::unique_ptr<TCliente> TClienteDAOFirebird::LerCliente(const TDataSet &aDataSet)
{
    auto campo = [&](const char *nome) -> TField & { return aDataSet.FieldByName(QString::fromLatin1(nome)); };
    auto c = std::make_unique<TCliente>();
    c->SetIdCliente(TIdCliente{campo("CODIGO").AsInteger()});
    c->SetCnpj(campo("CNPJ").AsString());
    c->SetCpf(campo("CPF").AsString());
    c->SetNomeRazao(campo("NOMERAZAO").AsString());
    c->SetRegimeTributario(campo("REGIMETRIBUTARIO").AsString());
    c->SetEnderecoCompleto(campo("ENDERECO_COMPLETO").AsString());
    c->SetBairro(campo("BAIRRO").AsString());
    c->SetCidade(campo("CIDADE").AsString());
    c->SetUF(campo("UF").AsString());
    c->SetCEP(campo("CEP").AsString());
    c->SetTelefone1(campo("TELEFONE1").AsString());
    c->SetTelefone2(campo("TELEFONE2").AsString());
    c->SetCelular(campo("CELULAR").AsString());
    c->SetDataUltimaCompra(campo("DATA_ULT_COMPRA").AsDateTime());
    c->SetDescricaoGrupo(campo("DESCRICAO_GRUPO").AsString());
    c->SetStatus(campo("STATUS").AsString());
    // Columns ending in AVISTA fill the Avista properties; the same names without that ending fill
    // the Aprazo ones.
    c->SetPercentualDescontoAvista(campo("DESCSUGERIDOAVISTA").AsFloat());
    c->SetPercentualDescontoAprazo(campo("DESCSUGERIDO").AsFloat());
    c->SetLimitePercentualDescontoAvista(campo("DESCLIMITEAVISTA").AsFloat());
    c->SetLimitePercentualDescontoAprazo(campo("DESCLIMITE").AsFloat());
    // Only the exact text "SIM" gives true; "sim", "S" or an empty column gives false.
    c->SetPermiteVendaVarejo(campo("PERMITIRVENDAVAREJOTARVONDO").AsString() == QLatin1String("SIM"));
    c->SetTipoPagamentoViaCliente(campo("TPPCODIGOVIACLI").AsInteger());
    c->SetTipoPagamentoViaRepresentante(campo("TPPCODIGOVIAREP").AsInteger());
    return c;
}
