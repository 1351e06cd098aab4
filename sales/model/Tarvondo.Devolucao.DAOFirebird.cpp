/*
 * Stores and loads product returns across three linked tables: the return in CSD, its lines in
 * CSDI and the authorisation details of each line in CSDI_AUT. One class serves both the return
 * and the line interface, and saving a return calls the line methods of the same object. Each
 * operation runs inside NaTransacao, so these inner calls join the outer transaction and a failure
 * in one of them undoes the whole save. New keys come from the database through RETURNING and are
 * put into the objects, which later updates rely on to find their rows.
 */
#include "Tarvondo.Devolucao.DAOFirebird.h"

#include "Infra.QueryEngine.h"
#include "Rtl.DateTime.h"
#include "Tarvondo.Cliente.DAOFirebird.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.DAO.Transacao.h"
#include "Tarvondo.Produto.DAOFirebird.h"

using Tarvondo::DAO::DataHoraOuNulo;
using Tarvondo::DAO::NaTransacao;
using Tarvondo::DAO::P;

// The same class stands behind this factory and NewDevolucao; only the interface handed out
// differs. Each call makes a separate object, and whether two of them share a transaction depends
// on the engine, not on the object.
IItemDevolucaoDAOPtr TDevolucaoRepositoryFirebird::New(ISessaoRepositorios &aSessao)
{
    return std::make_shared<TDevolucaoRepositoryFirebird>(aSessao);
}

IDevolucaoDAOPtr TDevolucaoRepositoryFirebird::NewDevolucao(ISessaoRepositorios &aSessao)
{
    return std::make_shared<TDevolucaoRepositoryFirebird>(aSessao);
}

std::unique_ptr<TDevolucao> TDevolucaoRepositoryFirebird::Inserir(const TNovaDevolucaoDTO &aDTO)
{
    // Checked before a transaction is opened, because the customer's code is read for the insert
    // and the same customer object goes into the result.
    if (!aDTO.Cliente) throw Exception(QStringLiteral("TCliente não pode ser nulo."));
    TDbEngineAbstract *engine = Engine();
    // The lambda's result is handed on only after the commit, so a caller that receives a return
    // knows its row was committed, or belongs to the transaction the caller already had open.
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("INSERT INTO CSD"))
            .Add(QStringLiteral("(CLICODIGO,REGIME_CLIENTE,TIPODEVOLUCAO,DATAINCLUSAO,DATAPROCESSAMENTO,DATAENVIO)"))
            .Add(QStringLiteral("VALUES(:clicodigo, :regime_cliente, :tipodevolucao, :datainclusao, :dataprocessamento, :dataenvio)"))
            .Add(QStringLiteral("RETURNING CONTROLE"));
        P(*q, "clicodigo").SetAsInteger(aDTO.Cliente->IdCliente().Codigo);
        P(*q, "regime_cliente").SetAsString(aDTO.RegimeCliente.Label());
        P(*q, "tipodevolucao").SetAsString(aDTO.Tipo.Label());
        P(*q, "datainclusao").SetAsDateTime(Rtl::Now());
        // The argument is true for the inserts with RETURNING, whose new key is then read from
        // DataSet(), and false for statements that give nothing back.
        q->Exec(true);
        auto devolucao = std::make_unique<TDevolucao>();
        devolucao->SetControle(q->DataSet().FieldByName(QStringLiteral("CONTROLE")).AsInteger());
        // The customer is shared with the DTO rather than loaded again, so a later change to that
        // object shows in both.
        devolucao->SetCliente(aDTO.Cliente);
        devolucao->SetDataInclusao(Rtl::Now());
        return devolucao;
    });
}

std::unique_ptr<TDevolucao> TDevolucaoRepositoryFirebird::ObterPorControle(int aControle)
{
    TDbEngineAbstract *engine = Engine();
    // The return type is spelled out because the lambda returns nullptr on one path and a
    // unique_ptr on the other, which the compiler could not bring to one deduced type.
    return NaTransacao(engine, [&]() -> std::unique_ptr<TDevolucao> {
        IQueryEnginePtr csd = TQueryEngine::New(engine);
        csd->Reset()
            .Add(QStringLiteral("SELECT CSD.*"))
            .Add(QStringLiteral("FROM CSD"))
            .Add(QStringLiteral("WHERE CSD.CONTROLE = :controle"));
        P(*csd, "controle").SetAsInteger(aControle);
        csd->Open();
        // An unknown key is an ordinary answer, not a failure: nullptr goes back and the
        // transaction still ends with its commit. Lines and details are not queried in that case.
        if (csd->DataSet().RecordCount() < 1) return nullptr;
        csd->DataSet().First();

        // Each result set has its own query object, since CarregarDevolucao reads all three side
        // by side and a shared one would lose the earlier rows on Reset.
        IQueryEnginePtr itens = TQueryEngine::New(engine);
        itens->Reset()
            .Add(QStringLiteral("SELECT CSDI.*"))
            .Add(QStringLiteral("FROM CSDI"))
            .Add(QStringLiteral("WHERE CSDI.CSDCONTROLE = :csdcontrole"));
        P(*itens, "csdcontrole").SetAsInteger(aControle);
        itens->Open();

        IQueryEnginePtr detalhes = TQueryEngine::New(engine);
        // One query brings the details of all lines of the return, reached through CSDI because a
        // detail knows only its line and not the return. This spares a query for each line.
        detalhes->Reset()
            .Add(QStringLiteral("SELECT CSDI_AUT.*"))
            .Add(QStringLiteral("FROM CSDI_AUT"))
            .Add(QStringLiteral("INNER JOIN CSDI ON (CSDI.CONTROLE = CSDI_AUT.CSDI_CONTROLE)"))
            .Add(QStringLiteral("WHERE CSDI.CSDCONTROLE = :csdcontrole"));
        P(*detalhes, "csdcontrole").SetAsInteger(aControle);
        detalhes->Open();
        // CarregarDevolucao depends on this order: it stops at the first detail of another line,
        // so without it some details of a line could be missed.
        detalhes->IndexFieldNames(QStringLiteral("CSDI_CONTROLE"));

        return CarregarDevolucao(csd->DataSet(), itens->DataSet(), detalhes->DataSet());
    });
}

// Builds the whole object tree from the three open result sets: the return first, then each line
// with its product, then the details of that line. The line and detail sets are moved along while
// reading, so they are not const and their position afterwards means nothing. It opens no
// transaction of its own and relies on the one of ObterPorControle.
std::unique_ptr<TDevolucao> TDevolucaoRepositoryFirebird::CarregarDevolucao(const TDataSet &aCsd, TDataSet &aItens,
                                                                           TDataSet &aDetalhes)
{
    auto campo = [&](const char *nome) -> TField & { return aCsd.FieldByName(QString::fromLatin1(nome)); };
    auto devolucao = std::make_unique<TDevolucao>();
    devolucao->SetControle(campo("CONTROLE").AsInteger());
    devolucao->SetTipoDevolucao(campo("TIPODEVOLUCAO").AsString());
    devolucao->SetDataInclusao(campo("DATAINCLUSAO").AsDateTime());
    devolucao->SetDataProcessamento(campo("DATAPROCESSAMENTO").AsDateTime());
    devolucao->SetDataEnvio(campo("DATAENVIO").AsDateTime());
    std::shared_ptr<TCliente> cliente =
        TClienteDAOFirebird::New(Engine())->ObterPorCodigo(campo("CLICODIGO").AsInteger());
    // A return is not handed out without its customer; the exception also ends the transaction of
    // the load.
    if (!cliente) throw Exception(QStringLiteral("Cliente não encontrado no banco de dados."));
    devolucao->SetCliente(cliente);
    devolucao->SetRegimeCliente(campo("REGIME_CLIENTE").AsString());
    devolucao->SetMensagemStatus(campo("MSG_STATUS").AsString());
    devolucao->SetStatus(campo("STATUS").AsString());
    devolucao->SetData_Atualizacao_Status(campo("DATA_ATUALIZACAO_STATUS").AsString());

    auto item = [&](const char *nome) -> TField & { return aItens.FieldByName(QString::fromLatin1(nome)); };
    auto det = [&](const char *nome) -> TField & { return aDetalhes.FieldByName(QString::fromLatin1(nome)); };
    TProdutoDAOFirebird produtos(*FSessao);
    aItens.First();
    while (!aItens.Eof()) {
        std::unique_ptr<TProduto> produto =
            produtos.ObterPorId(TIdProduto{item("PROCODIGO").AsInteger(), item("PROCODIGOFAB").AsString()});
        // One missing product stops the whole load. Skipping the line instead would give the
        // caller a return that looks complete but is not, and Atualizar would take that product
        // for one not stored yet.
        if (!produto)
            throw Exception(QStringLiteral("Produto %1 não encontrado no banco de dados.")
                                .arg(item("PROCODIGOFAB").AsString()));
        auto linha = std::make_unique<TItemDevolucao>();
        linha->SetControle(item("CONTROLE").AsInteger());
        linha->SetCsdControle(item("CSDCONTROLE").AsInteger());
        // Codes and description come from the current product record, while unit and quantity come
        // from the line as stored. The description kept in CSDI is therefore not the one shown
        // after a load.
        linha->SetProCodigo(produto->IdProduto().Codigo);
        linha->SetProCodigoFab(produto->IdProduto().CodigoFabrica);
        linha->SetUnidade(item("UNIDADE").AsString());
        linha->SetDescricao(produto->Descricao());
        linha->SetQtde(item("QTDE").AsInteger());

        // The details are ordered by their line, so those of this line follow one another.
        const int controle = linha->Controle();
        aDetalhes.First();
        while (!aDetalhes.Eof() && det("CSDI_CONTROLE").AsInteger() != controle) aDetalhes.Next();
        while (!aDetalhes.Eof() && det("CSDI_CONTROLE").AsInteger() == controle) {
            auto d = std::make_unique<TItemDevolucaoAut>();
            d->SetControle(det("CONTROLE").AsInteger());
            d->SetCsdi_Controle(controle);
            d->SetId(det("ID").AsInteger());
            d->SetItemAutorizacaoID(det("ITEMAUTORIZACAOID").AsInteger());
            d->SetDataDocFiscal(det("DATADOCFISCAL").AsDateTime());
            d->SetNumeroDocFiscal(det("NUMERODOCFISCAL").AsInteger());
            d->SetControleSaida(det("CONTROLESAIDA").AsInteger());
            d->SetNumeroItemSaida(det("NUMEROITEMSAIDA").AsInteger());
            d->SetQuantidadeAutorizada(det("QUANTIDADEAUTORIZADA").AsFloat());
            d->SetValorUnitario(det("VALORUNITARIO").AsFloat());
            d->SetIcmsCST(det("ICMSCST").AsString());
            d->SetIcmsBase(det("ICMSBASE").AsFloat());
            d->SetIcmsAliquota(det("ICMSALIQUOTA").AsFloat());
            d->SetIcmsValor(det("ICMSVALOR").AsFloat());
            d->SetIcmsSTBase(det("ICMSSTBASE").AsFloat());
            d->SetIcmsSTAliquota(det("ICMSSTALIQUOTA").AsFloat());
            d->SetIcmsSTValor(det("ICMSSTVALOR").AsFloat());
            d->SetCFOP(det("CFOP").AsString());
            // Status and reason are stored as their label text, which GravarDetalhe writes with
            // Label(), and are turned back into the enum here. A renamed label would no longer
            // agree with the rows already stored.
            d->SetStatusAutorizacao(TLabelledEnum<TRmaStatusAutorizacao>(det("STATUS_AUTORIZACAO").AsString()));
            d->SetMotivo(TLabelledEnum<TRmaMotivoAutorizacao>(det("MOTIVO").AsString()));
            d->SetObservacao(det("OBSERVACAO").AsString());
            linha->GetDetalhes().push_back(std::move(d));
            aDetalhes.Next();
        }
        // Ownership passes to the return here, so the line must be complete, details included,
        // before this point.
        devolucao->GetItens().push_back(std::move(linha));
        aItens.Next();
    }
    return devolucao;
}

// Saves the return in three steps within one transaction: its own row, then its lines, then the
// details that have no key yet. The type, the customer's regime and the status columns are not
// part of the update and keep their stored values. Lines absent from the object are not deleted;
// removing one is the work of Excluir with the line's key.
bool TDevolucaoRepositoryFirebird::Atualizar(TDevolucao &aDevolucao)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("UPDATE CSD SET"))
            .Add(QStringLiteral("CLICODIGO = :clicodigo,"))
            .Add(QStringLiteral("DATAINCLUSAO = :datainclusao,"))
            .Add(QStringLiteral("DATAPROCESSAMENTO = :dataprocessamento,"))
            .Add(QStringLiteral("DATAENVIO = :dataenvio"))
            .Add(QStringLiteral("WHERE CONTROLE = :controle"));
        P(*q, "clicodigo").SetAsInteger(aDevolucao.Cliente() ? aDevolucao.Cliente()->IdCliente().Codigo : 0);
        P(*q, "datainclusao").SetAsDateTime(aDevolucao.DataInclusao());
        DataHoraOuNulo(P(*q, "dataprocessamento"), aDevolucao.DataProcessamento());
        DataHoraOuNulo(P(*q, "dataenvio"), aDevolucao.DataEnvio());
        P(*q, "controle").SetAsInteger(aDevolucao.Controle());
        q->Exec(false);

        // With no lines in memory there is nothing to compare, so the stored return is not read
        // and its stored lines stay as they are.
        if (!aDevolucao.GetItens().empty()) {
            // Read inside the same transaction and before any line is written, so it shows the
            // lines as they stood before this save. The choice between insert and update below
            // rests on that picture.
            std::unique_ptr<TDevolucao> gravada = ObterPorControle(aDevolucao.Controle());
            if (!gravada) throw Exception(QStringLiteral("Devolução não encontrada no banco de dados."));
            for (const std::unique_ptr<TItemDevolucao> &linha : aDevolucao.GetItens()) {
                // A line counts as stored when its product code is already in the stored return.
                // The update itself finds the row by the line's Controle, so a line for a stored
                // product must carry its key.
                if (gravada->ProdutoJaAdicionadoNaDevolucao(linha->ProCodigo()))
                    Atualizar(aDevolucao.Controle(), *linha);
                else
                    Inserir(aDevolucao.Controle(), *linha);
            }
            gravada.reset();
            // Details wait for a second pass, after every line has been written, because they
            // refer to a line row by its key. A Controle below 1 marks a detail as not stored;
            // details that already have a key are left untouched, so changes to them are not
            // written here.
            for (const std::unique_ptr<TItemDevolucao> &linha : aDevolucao.GetItens())
                for (const std::unique_ptr<TItemDevolucaoAut> &detalhe : linha->GetDetalhes())
                    if (detalhe->Controle() < 1) GravarDetalhe(*detalhe);
        }
        return true;
    });
}

// Inserts one detail and gives it its new key, so that a further save of the same object does not
// insert it again. The line it belongs to is taken from the detail's own Csdi_Controle.
void TDevolucaoRepositoryFirebird::GravarDetalhe(TItemDevolucaoAut &aDetalhe)
{
    TDbEngineAbstract *engine = Engine();
    NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset().Add(QStringLiteral("INSERT INTO CSDI_AUT("));
        // Both the column list and the parameter list are built from this array, which keeps them
        // in the same order. A column added here also needs its value set below, under the same
        // name in lower case.
        static const char *const colunas[] = {
            "ID", "CSDI_CONTROLE", "ITEMAUTORIZACAOID", "DATADOCFISCAL", "NUMERODOCFISCAL", "MODELODOCFISCAL",
            "SERIEDOCFISCAL", "CONTROLESAIDA", "NUMEROITEMSAIDA", "CONTROLEITEMSAIDA", "QUANTIDADEAUTORIZADA",
            "VALORUNITARIO", "VALORTOTAL", "ICMSCST", "ICMSBASE", "ICMSALIQUOTA", "ICMSVALOR", "ICMSSTBASE",
            "ICMSSTALIQUOTA", "ICMSSTVALOR", "CFOP", "VALORFRETE", "STATUS_AUTORIZACAO", "MOTIVO", "OBSERVACAO"};
        constexpr int n = static_cast<int>(std::size(colunas));
        for (int i = 0; i < n; ++i)
            q->Add(QString::fromLatin1(colunas[i]) + (i + 1 < n ? QStringLiteral(",") : QStringLiteral(")")));
        q->Add(QStringLiteral("VALUES("));
        // ICMSBASE becomes ":icmsbase,", and the last name, OBSERVACAO, closes the list as
        // ":observacao) RETURNING CONTROLE;".
        for (int i = 0; i < n; ++i) {
            const QString nome = QLatin1Char(':') + QString::fromLatin1(colunas[i]).toLower();
            q->Add(nome + (i + 1 < n ? QStringLiteral(",") : QStringLiteral(") RETURNING CONTROLE;")));
        }
        P(*q, "id").SetAsInteger(aDetalhe.Id());
        P(*q, "csdi_controle").SetAsInteger(aDetalhe.Csdi_Controle());
        P(*q, "itemautorizacaoid").SetAsInteger(aDetalhe.ItemAutorizacaoID());
        // Zero stands for a date that is not set and goes as NULL; written as a date it would
        // appear as a real day in 1899.
        if (aDetalhe.DataDocFiscal() != 0)
            P(*q, "datadocfiscal").SetAsDate(aDetalhe.DataDocFiscal());
        else
            P(*q, "datadocfiscal").Clear();
        P(*q, "numerodocfiscal").SetAsInteger(aDetalhe.NumeroDocFiscal());
        P(*q, "modelodocfiscal").SetAsString(aDetalhe.ModeloDocFiscal());
        P(*q, "seriedocfiscal").SetAsString(aDetalhe.SerieDocFiscal());
        P(*q, "controlesaida").SetAsInteger(aDetalhe.ControleSaida());
        P(*q, "numeroitemsaida").SetAsInteger(aDetalhe.NumeroItemSaida());
        P(*q, "controleitemsaida").SetAsInteger(aDetalhe.ControleItemSaida());
        P(*q, "quantidadeautorizada").SetAsFloat(aDetalhe.QuantidadeAutorizada());
        P(*q, "valorunitario").SetAsFloat(aDetalhe.ValorUnitario());
        P(*q, "valortotal").SetAsFloat(aDetalhe.ValorTotal());
        P(*q, "icmscst").SetAsString(aDetalhe.IcmsCST());
        P(*q, "icmsbase").SetAsFloat(aDetalhe.IcmsBase());
        P(*q, "icmsaliquota").SetAsFloat(aDetalhe.IcmsAliquota());
        P(*q, "icmsvalor").SetAsFloat(aDetalhe.IcmsValor());
        P(*q, "icmsstbase").SetAsFloat(aDetalhe.IcmsSTBase());
        P(*q, "icmsstaliquota").SetAsFloat(aDetalhe.IcmsSTAliquota());
        P(*q, "icmsstvalor").SetAsFloat(aDetalhe.IcmsSTValor());
        P(*q, "cfop").SetAsString(aDetalhe.CFOP());
        P(*q, "valorfrete").SetAsFloat(aDetalhe.ValorFrete());
        P(*q, "status_autorizacao").SetAsString(aDetalhe.StatusAutorizacao().Label());
        P(*q, "motivo").SetAsString(aDetalhe.Motivo().Label());
        P(*q, "observacao").SetAsString(aDetalhe.Observacao());
        q->Exec(true);
        aDetalhe.SetControle(q->DataSet().FieldByName(QStringLiteral("CONTROLE")).AsInteger());
    });
}

// Deletes from the bottom up. The details are found through the lines in CSDI, so they must go
// first: once the lines were gone, the subquery would find no key and the details would stay
// behind.
bool TDevolucaoRepositoryFirebird::Excluir(int aControle)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("DELETE FROM CSDI_AUT"))
            .Add(QStringLiteral("WHERE CSDI_AUT.CSDI_CONTROLE IN (SELECT CONTROLE FROM CSDI WHERE CSDI.CSDCONTROLE = :csdcontrole);"));
        P(*q, "csdcontrole").SetAsInteger(aControle);
        q->Exec(false);
        IQueryEnginePtr q2 = TQueryEngine::New(engine);
        q2->Reset().Add(QStringLiteral("DELETE FROM CSDI")).Add(QStringLiteral("WHERE CSDI.CSDCONTROLE = :csdcontrole;"));
        P(*q2, "csdcontrole").SetAsInteger(aControle);
        q2->Exec(false);
        // The second query object is used again; Reset clears the text of the line deletion before
        // the return itself is removed.
        q2->Reset().Add(QStringLiteral("DELETE FROM CSD")).Add(QStringLiteral("WHERE CSD.CONTROLE = :controle;"));
        P(*q2, "controle").SetAsInteger(aControle);
        q2->Exec(false);
        return true;
    });
}

// Adds one line to the return named by aCsdControle; that key, not the one in the line, decides
// where the row belongs. Called from Atualizar of the return, it joins that transaction.
bool TDevolucaoRepositoryFirebird::Inserir(int aCsdControle, TItemDevolucao &aItem)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        // The new key comes back so that a later change of this line finds its row before any reload.
        q->Reset()
            .Add(QStringLiteral("INSERT INTO CSDI("))
            .Add(QStringLiteral("CSDCONTROLE,"))
            .Add(QStringLiteral("DATAINCLUSAO,"))
            .Add(QStringLiteral("PROCODIGO,"))
            .Add(QStringLiteral("PROCODIGOFAB,"))
            .Add(QStringLiteral("UNIDADE,"))
            .Add(QStringLiteral("DESCRICAO,"))
            .Add(QStringLiteral("QTDE)"))
            .Add(QStringLiteral("VALUES("))
            .Add(QStringLiteral(":csdcontrole,"))
            .Add(QStringLiteral(":datainclusao,"))
            .Add(QStringLiteral(":procodigo,"))
            .Add(QStringLiteral(":procodigofab,"))
            .Add(QStringLiteral(":unidade,"))
            .Add(QStringLiteral(":descricao,"))
            .Add(QStringLiteral(":qtde)"))
            .Add(QStringLiteral("RETURNING CONTROLE;"));
        P(*q, "csdcontrole").SetAsInteger(aCsdControle);
        P(*q, "datainclusao").SetAsDate(Rtl::Date());
        P(*q, "procodigo").SetAsInteger(aItem.ProCodigo());
        P(*q, "procodigofab").SetAsString(aItem.ProCodigoFab());
        P(*q, "unidade").SetAsString(aItem.Unidade());
        P(*q, "descricao").SetAsString(aItem.Descricao());
        P(*q, "qtde").SetAsFloat(aItem.Qtde());
        q->Exec(true);
        aItem.SetControle(q->DataSet().FieldByName(QStringLiteral("CONTROLE")).AsInteger());
        // A line update writes CSDCONTROLE from the line itself: it must name its return from now on.
        aItem.SetCsdControle(aCsdControle);
        return true;
    });
}

// The row is found by the line's own key and its return is taken from the line as well, which is
// why the first argument is not used. A line without a stored key matches no row, and the result
// is still true. DATAINCLUSAO moves to the current day with each update.
bool TDevolucaoRepositoryFirebird::Atualizar(int /*aCsdControle*/, TItemDevolucao &aItem)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        q->Reset()
            .Add(QStringLiteral("UPDATE CSDI SET"))
            .Add(QStringLiteral("CSDCONTROLE  = :csdcontrole,"))
            .Add(QStringLiteral("DATAINCLUSAO  = :datainclusao,"))
            .Add(QStringLiteral("PROCODIGO    = :procodigo,"))
            .Add(QStringLiteral("PROCODIGOFAB = :procodigofab,"))
            .Add(QStringLiteral("UNIDADE      = :unidade,"))
            .Add(QStringLiteral("DESCRICAO    = :descricao,"))
            .Add(QStringLiteral("QTDE         = :qtde"))
            .Add(QStringLiteral("WHERE CONTROLE = :controle"));
        P(*q, "csdcontrole").SetAsInteger(aItem.CsdControle());
        P(*q, "datainclusao").SetAsDate(Rtl::Date());
        P(*q, "procodigo").SetAsInteger(aItem.ProCodigo());
        P(*q, "procodigofab").SetAsString(aItem.ProCodigoFab());
        P(*q, "unidade").SetAsString(aItem.Unidade());
        P(*q, "descricao").SetAsString(aItem.Descricao());
        P(*q, "qtde").SetAsFloat(aItem.Qtde());
        P(*q, "controle").SetAsInteger(aItem.Controle());
        q->Exec(false);
        return true;
    });
}

bool TDevolucaoRepositoryFirebird::Excluir(int aCsdControle, int aItemControle)
{
    TDbEngineAbstract *engine = Engine();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        // Only details of a line of this return: a key of another return's line must not take its
        // details while its line stays.
        q->Reset()
            .Add(QStringLiteral("DELETE FROM CSDI_AUT"))
            .Add(QStringLiteral("WHERE CSDI_AUT.CSDI_CONTROLE = :itemControle"))
            .Add(QStringLiteral("AND CSDI_AUT.CSDI_CONTROLE IN (SELECT CONTROLE FROM CSDI WHERE CSDI.CSDCONTROLE = :csdControle)"));
        P(*q, "itemControle").SetAsInteger(aItemControle);
        P(*q, "csdControle").SetAsInteger(aCsdControle);
        q->Exec(false);
        IQueryEnginePtr q2 = TQueryEngine::New(engine);
        q2->Reset()
            .Add(QStringLiteral("DELETE FROM CSDI"))
            .Add(QStringLiteral("WHERE CSDI.CSDCONTROLE = :csdControle"))
            .Add(QStringLiteral("AND CSDI.CONTROLE = :itemControle"));
        P(*q2, "csdControle").SetAsInteger(aCsdControle);
        P(*q2, "itemControle").SetAsInteger(aItemControle);
        q2->Exec(false);
        // Only the second statement is counted, so the answer speaks of the line itself and not of
        // its details. A false result is no failure: the transaction is committed all the same.
        return q2->RowsAffected() > 0;
    });
}
