/*
 * Looks up a payment form by code in TPP and turns the row into a new object. Both lookups end in
 * ObterPorCodigo, which runs its query through NaTransacao and passes the row to
 * LerFormaPagamento.
 */
#include "Tarvondo.FormaPagamento.DAOFirebird.h"

#include "Infra.QueryEngine.h"
#include "Tarvondo.DAO.Transacao.h"

IFormaPagamentoDAOPtr TFormaPagamentoDAOFirebird::New(TDbEngineAbstract *aDbEngine)
{
    return std::make_shared<TFormaPagamentoDAOFirebird>(aDbEngine);
}

std::unique_ptr<TFormaPagamento> TFormaPagamentoDAOFirebird::ObterPorId(TIdFormaPagamento aId)
{
    return ObterPorCodigo(aId.Codigo);
}

std::unique_ptr<TFormaPagamento> TFormaPagamentoDAOFirebird::ObterPorCodigo(int aCodigo)
{
    // The return type is spelled out because the lambda returns both nullptr and a unique_ptr,
    // which could not be deduced as one type.
    return Tarvondo::DAO::NaTransacao(FDbEngine, [&]() -> std::unique_ptr<TFormaPagamento> {
        IQueryEnginePtr query = TQueryEngine::New(FDbEngine);
        query->Reset()
            .Add(QStringLiteral("SELECT TPP.*"))
            .Add(QStringLiteral("FROM TPP"))
            .Add(QStringLiteral("WHERE TPP.CODIGO = :codigo"));
        query->Params().ParamByName(QStringLiteral("codigo")).SetAsInteger(aCodigo);
        query->Open();
        if (query->DataSet().RecordCount() < 1) return nullptr;
        query->DataSet().First();
        // The row is read into its own object here, before the query goes out of scope.
        return LerFormaPagamento(query->DataSet());
    });
}

std::unique_ptr<TFormaPagamento> TFormaPagamentoDAOFirebird::LerFormaPagamento(const TDataSet &aDataSet)
{
    auto campo = [&](const char *nome) -> TField & { return aDataSet.FieldByName(QString::fromLatin1(nome)); };
    auto f = std::make_unique<TFormaPagamento>();
    f->SetId(TIdFormaPagamento{campo("CODIGO").AsInteger()});
    f->SetDescricao(campo("DESCRICAO").AsString());
    f->SetPercentualDescontoAvista(campo("PERCDESCTARVONDOAVISTA").AsFloat());
    f->SetPercentualDescontoAprazo(campo("PERCDESCTARVONDOPRAZO").AsFloat());
    // Compared exactly: "SIM" gives true, while "sim" or an empty text gives false.
    f->SetAvista(campo("IDDESCONTOAVISTA").AsString() == QLatin1String("SIM"));
    return f;
}
