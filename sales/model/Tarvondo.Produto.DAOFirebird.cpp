/*
 * Finds products by code or factory code and returns them as new TProduto objects. The public
 * lookups differ only in the WHERE clause and the value they bind; one shared routine runs the
 * query inside NaTransacao on the session's local engine. The first row then goes to LerProduto,
 * which copies the columns and sends the stock text through LerEstoque. The only state is the
 * session pointer, so the session must outlive this object.
 */
#include "Tarvondo.Produto.DAOFirebird.h"

#include "Infra.QueryEngine.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.DAO.Transacao.h"

IProdutoDAOPtr TProdutoDAOFirebird::New(ISessaoRepositorios &aSessao)
{
    return std::make_shared<TProdutoDAOFirebird>(aSessao);
}

std::unique_ptr<TProduto> TProdutoDAOFirebird::ObterPorId(const TIdProduto &aId)
{
    return ObterPorCodigo(aId.Codigo);
}

std::unique_ptr<TProduto> TProdutoDAOFirebird::ObterPorCodigo(int aCodigo)
{
    return Obter(QStringLiteral("WHERE PRO.CODIGO = :codigo"), QStringLiteral("codigo"), nullptr, aCodigo);
}

std::unique_ptr<TProduto> TProdutoDAOFirebird::ObterPorCodigoFabrica(const QString &aCodigoFabrica)
{
    return Obter(QStringLiteral("WHERE PRO.PRO_FAB = :codigoFabrica"), QStringLiteral("codigoFabrica"),
                 &aCodigoFabrica, 0);
}

// A non-null aTexto binds the parameter as text, otherwise aCodigo is bound as an integer. For
// example, ObterPorCodigo(42) passes nullptr and binds :codigo as 42. aWhere is put into the SQL
// as it stands, so it must be fixed text that names aParametro; values travel through the
// parameter alone.
std::unique_ptr<TProduto> TProdutoDAOFirebird::Obter(const QString &aWhere, const QString &aParametro,
                                                     const QString *aTexto, int aCodigo)
{
    TDbEngineAbstract *engine = FSessao->RepositorioLocal();
    return Tarvondo::DAO::NaTransacao(engine, [&]() -> std::unique_ptr<TProduto> {
        IQueryEnginePtr query = TQueryEngine::New(engine);
        // The outer join keeps a product that has no ESTOQUESALDO row; an inner join would make it
        // look as if it did not exist.
        query->Reset()
            .Add(QStringLiteral("SELECT PRO.*,"))
            .Add(QStringLiteral("ESTOQUESALDO.ESTOQUE"))
            .Add(QStringLiteral("FROM PRO"))
            .Add(QStringLiteral("LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO"))
            .Add(aWhere);
        Fb::TFbParam &p = query->Params().ParamByName(aParametro);
        // The test is on the pointer, not on the text, so an empty factory code is still bound as
        // text.
        if (aTexto)
            p.SetAsString(*aTexto);
        else
            p.SetAsInteger(aCodigo);
        query->Open();
        if (query->DataSet().RecordCount() < 1) return nullptr;
        query->DataSet().First();
        return LerProduto(query->DataSet());
    });
}

double TProdutoDAOFirebird::LerEstoque(const QString &aEstoqueCriptografado)
{
    // Empty text counts as no stock and never reaches Descriptografar.
    if (aEstoqueCriptografado.isEmpty()) return 0;
    const QString texto = FSessao->Descriptografar(aEstoqueCriptografado, FSessao->ChaveCriptografia());
    return Rtl::StrToFloatDef(texto, 0);
}

// Reads the row the data set stands on and does not move it. Columns are found by name, so their
// order in the SELECT does not matter.
std::unique_ptr<TProduto> TProdutoDAOFirebird::LerProduto(const TDataSet &aDataSet)
{
    auto campo = [&](const char *nome) -> TField & { return aDataSet.FieldByName(QString::fromLatin1(nome)); };
    auto p = std::make_unique<TProduto>();
    p->SetIdProduto(TIdProduto{campo("CODIGO").AsInteger(), campo("PRO_FAB").AsString()});
    p->SetDescricao(campo("PRO_DES").AsString());
    p->SetUnidade(campo("PRO_UNI").AsString());
    p->SetMarca(campo("PRO_MAR").AsString());
    p->SetPrecoTabela(campo("PRO_PVN").AsFloat());
    p->SetQtdePacote(campo("PRO_EMB").AsFloat());
    p->SetPrecoConsumidorCliente(campo("PRO_PVN_AJUS").AsFloat());
    p->SetPrecoConsumidorClientePacote(campo("PRO_PACOTE_AJUS").AsFloat());
    p->SetPrecoPromocaoConsumidorCliente(campo("PRECOPROMOCAO_AJUS").AsCurrency());
    p->SetDataCadastro(campo("PRO_DTC").AsDateTime());
    p->SetUltimazAtualizacao(campo("ULT_ATU").AsDateTime());
    p->SetNcm(campo("PRO_NBM").AsString());
    p->SetSituacaoTributariaIcms(campo("PRO_SIT").AsString());
    p->SetAliquotaInterna(campo("PRO_ALIQUOTA_INTERNA").AsFloat());
    p->SetTipoPromocao(campo("TIPOPROMOCAO").AsString());
    p->SetQtdeMinimaParaPromocao(campo("QTDEPROMOCAO").AsFloat());
    p->SetDataInicioPromocao(campo("INICIOPROMOCAO").AsDateTime());
    p->SetDataFinalPromocao(campo("FINALPROMOCAO").AsDateTime());
    p->SetPrecoPromocao(campo("PRECOPROMOCAO").AsCurrency());
    p->SetPrecoMaximoAprazo(campo("PROPREMAXP").AsFloat());
    p->SetPrecoMaximoAvista(campo("PROPREMAXV").AsFloat());
    // The two flags have different spellings for true: "S" here and "SIM" for SAIUDELINHA. Other
    // text, lower case included, gives false.
    p->SetPrecoEspecialPermitido(campo("PRODESC").AsString() == QLatin1String("S"));
    p->SetSaiuDeLinha(campo("SAIUDELINHA").AsString() == QLatin1String("SIM"));
    p->SetStatus(campo("STATUS").AsString());
    p->SetEstoque(LerEstoque(campo("ESTOQUE").AsString()));
    return p;
}
