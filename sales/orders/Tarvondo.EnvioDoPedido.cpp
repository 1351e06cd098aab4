/*
 * Checks a sales order, writes it as an order file, posts the file and copies the backend's answer
 * into the order. Enviar runs the checks first, then takes a send number from PAR, fills the file
 * and hands it to Postar. Postar either stores a protocol number or passes the answer to
 * ParseRespostaProcessamento, depending on the asynchronous parameter. The flag podeTerChegado is
 * shared by reference between the two, so that Enviar can word a failure by whether the order may
 * have arrived.
 */
#include "Tarvondo.EnvioDoPedido.h"

#include "Ecommerce.ArquivoPedidoWeb.h"
#include "Http.Json.h"
#include "Infra.QueryEngine.h"
#include "Infra.SysInfo.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Arredondamento.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Database.Update.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.Exceptions.h"
#include "Tarvondo.Pedido.Falhas.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.RespostaPlataforma.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo.Sincronizacao.Enums.h"

#include <cmath>

using Tarvondo::DAO::P;

namespace {

// The file carries the seller in 3 characters and the order number in 6: a longer value would go out
// cut, as another seller's or another order's.
constexpr int DigitosVendedor = 3;
constexpr int DigitosNumeroPedido = 6;

const QString QuebraLinha = QStringLiteral("\r\n");

// Maps the delivery form of the order to the dispatch priority of the file. Anything but the three
// listed forms goes out as NaoDefinido, so a new delivery form needs a case here to get a priority
// of its own.
TLabelledEnum<TPrioridadeDespachoPedido> Prioridade(const QString &aFormaEntrega)
{
    switch (TLabelledEnum<TFormaEntregaTarvondo>(aFormaEntrega).Ordinal()) {
    case static_cast<int>(TFormaEntregaTarvondo::RetirarNaLoja): return TPrioridadeDespachoPedido::ClienteRetiraNaLoja;
    case static_cast<int>(TFormaEntregaTarvondo::RetirarNoBalcaoUrgente):
        return TPrioridadeDespachoPedido::UrgenteClienteNoBalcao;
    case static_cast<int>(TFormaEntregaTarvondo::Transportadora): return TPrioridadeDespachoPedido::DespacharMercadoria;
    default: return TPrioridadeDespachoPedido::NaoDefinido;
    }
}

// Pads or cuts to exactly three characters: 7 gives "007" and 1234 gives "123". Enviar refuses
// longer codes beforehand, so the cut concerns only direct callers of NomeArquivoEnvio and
// PreencherArquivo.
QString CodigoVendedorArquivo(int aCodigo)
{
    const QString texto = QString::number(aCodigo);
    return texto.size() >= DigitosVendedor ? texto.left(DigitosVendedor)
                                           : QString(DigitosVendedor - texto.size(), QLatin1Char('0')) + texto;
}

}  // namespace

TEnvioDoPedido::TEnvioDoPedido(TDadosSessao &aSessao, TRelogio aRelogio) : FSessao(aSessao), FRelogio(std::move(aRelogio))
{
}

// Seller 7 with send number 42 gives "r0070000042.PED". The name stays distinct through the send
// number, which comes from ProximoNumeroEnvio.
QString TEnvioDoPedido::NomeArquivoEnvio(int aCodigoVendedor, int aNumeroEnvio)
{
    return QStringLiteral("r") + CodigoVendedorArquivo(aCodigoVendedor)
           + Rtl::FormatLargeInt(QStringLiteral("0000000"), aNumeroEnvio) + QStringLiteral(".PED");
}

void TEnvioDoPedido::VerificarPrecosAtualizados(const TPedidoDeVenda &aPedido)
{
    const TDateTime recalculo = aPedido.DataRecalculoPrecos();
    // An order without a recalculation date has nothing to compare and passes unchecked.
    if (recalculo == 0) return;

    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    const TDateTime inicio = InicioUltimaSincronizacaoComSucesso(*q, TTabelaSincronismo::Produtos);

    const QString atualize = QuebraLinha + QStringLiteral("Realize a atualização de dados antes de enviar o pedido.");
    // Dates are counted in days, so a difference of 1 is 24 hours. The distance counts in either
    // direction. An interval of 2.25 is split into 2 whole days and a remainder of 0.25, which is
    // formatted as a time of six hours.
    const double intervalo = std::fabs(recalculo - inicio);
    if (intervalo > 1) {
        const double dias = std::trunc(intervalo);
        throw EPedidoGeradoAposAtualizacaoPreco(
            QStringLiteral("Pedido gerado a mais de %1 dia(s) e %2 hora(s) após a última atualização de produtos.")
                .arg(static_cast<qint64>(dias))
                .arg(Rtl::FormatDateTime(Rtl::BrazilianFormat().LongTimeFormat, intervalo - dias))
            + atualize);
    }
    // Within 24 hours the calendar day still decides. With products synchronised at 22:00 and
    // prices recalculated at 08:00 the next day, the interval is only about 0.42, but the dates
    // differ by one and the order is refused with "1 dia(s)".
    const double diaRecalculo = Rtl::DateOf(recalculo);
    const double diaInicio = Rtl::DateOf(inicio);
    if (diaRecalculo > diaInicio)
        throw EPedidoGeradoAposAtualizacaoPreco(
            QStringLiteral("Pedido gerado a mais de %1 dia(s) após a última atualização de produtos.")
                .arg(static_cast<qint64>(diaRecalculo - diaInicio))
            + atualize);
}

// Increments and reads the counter in the same statement, since a separate read could return a
// number already raised by another sender. COALESCE makes a null counter start at 1.
int TEnvioDoPedido::ProximoNumeroEnvio(TDadosSessao &aSessao)
{
    IQueryEnginePtr q = TQueryEngine::New(aSessao.RepositorioLocal());
    q->Reset()
        .Add(QStringLiteral("UPDATE PAR SET"))
        .Add(QStringLiteral("ULT_ENV = COALESCE(ULT_ENV,0) + 1"))
        .Add(QStringLiteral("RETURNING NEW.ULT_ENV"));
    q->Exec(true);
    // An UPDATE on an empty PAR returns no row, and without a number no file name can be formed.
    if (q->DataSet().IsEmpty()) throw Exception(QStringLiteral("Parâmetros do sistema não encontrados (PAR)."));
    q->DataSet().First();
    return q->DataSet().FieldByName(QStringLiteral("ULT_ENV")).AsInteger();
}

// The IS NULL condition keeps the first time: once the column is filled, later calls match no row
// and change nothing.
void TEnvioDoPedido::MarcarPrimeiroEnvio()
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    q->Reset()
        .Add(QStringLiteral("UPDATE PAR SET"))
        .Add(QStringLiteral("PRIMEIRO_ENVIO_PED_CLIENTE = CURRENT_TIMESTAMP"))
        .Add(QStringLiteral("WHERE PRIMEIRO_ENVIO_PED_CLIENTE IS NULL"));
    q->Exec(false);
}

// Looks for a row whose first-send time is still null, so the answer turns false once
// MarcarPrimeiroEnvio has written it. It is also false when PAR has no row at all.
bool TEnvioDoPedido::PrimeiroEnvio()
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    q->Reset()
        .Add(QStringLiteral("SELECT PRIMEIRO_ENVIO_PED_CLIENTE"))
        .Add(QStringLiteral("FROM PAR"))
        .Add(QStringLiteral("WHERE PRIMEIRO_ENVIO_PED_CLIENTE IS NULL"));
    q->Open();
    return !q->DataSet().IsEmpty();
}

void TEnvioDoPedido::PreencherArquivo(IArquivoPedidoWeb &aArquivo, const TPedidoDeVenda &aPedido, const QString &aWorkspace,
                                      int aCodigoVendedor, int aCodigoTipoPagamento)
{
    // Zero goes out both for an order that adds to no other and for one whose original order is
    // not available.
    int acrescimo = 0;
    if (aPedido.EhPedidoAcrescimo()) {
        // The unchecked cast relies on EhPedidoAcrescimo being true only for objects of
        // TPedidoDeVendaAcrescimo; with any other class behind it the behaviour would be
        // undefined.
        const TPedidoDeVenda *original = static_cast<const TPedidoDeVendaAcrescimo &>(aPedido).PedidoAcrescido();
        if (original) acrescimo = original->MvsControle();
    }

    const QString numeroPedido = QString::number(aPedido.IdPedido().NumeroPedido);
    aArquivo.Workspace(aWorkspace)
        .IdPedido(numeroPedido)
        .NumeroPedido(numeroPedido)
        .PedidoAcrescimoControle(acrescimo)
        .DataPedido(aPedido.DataPedido())
        .TipoPedido(aPedido.TipoPedido())
        .CodigoVendedor(CodigoVendedorArquivo(aCodigoVendedor))
        .CodigoCliente(aPedido.Cliente() ? QString::number(aPedido.Cliente()->IdCliente().Codigo) : QString())
        .NomeCliente(aPedido.Cliente() ? aPedido.Cliente()->NomeRazao() : QString())
        .PercDesconto(aPedido.PercentualDesconto())
        .Prioridade(Prioridade(aPedido.FormaDeEntrega()))
        .CodigoTipoPagamento(QString::number(aCodigoTipoPagamento))
        .CondicaoPagamento(aPedido.CondicaoPagamento())
        .CodigoTransportadora(QString::number(aPedido.CodigoTransportadora()))
        .ObsLinha1(aPedido.Observacao1())
        .ObsLinha2(aPedido.Observacao2())
        .ObsLinha3(aPedido.Observacao3());
    for (const std::unique_ptr<TItemPedido> &item : aPedido.Itens()) {
        aArquivo.AdicionarItem();
        // AdicionarItem appends an empty item, which is then reached as the last of the list. The
        // reference must be taken after the append and filled before the next one.
        TItemPedidoWeb &web = *aArquivo.Itens().back();
        web.ProCodigo = QString::number(item->IdProduto().Codigo);
        web.ProCodigoFab = item->IdProduto().CodigoFabrica;
        web.QuantidadeEstoque = item->Quantidade();
        web.QuantidadeReserva = item->QuantidadeReservaTotal();
        web.PrecoTabela = item->PrecoTabela();
        web.PrecoUnitario = item->PrecoUnitario();
        web.AceitaSimilar = item->AceitaSimilar() ? QStringLiteral("S") : QStringLiteral("N");
        web.NumeroPedido = item->NumeroPedidoExterno();
    }
}

// Every check comes before the send number is taken, so an order refused here uses up no number
// and causes no request. The checks raise their own text, without the prefix that failures from
// Postar receive.
bool TEnvioDoPedido::Enviar(TPedidoDeVenda &aPedido)
{
    if (aPedido.Processado()) throw Exception(QStringLiteral("Pedido já enviado anteriormente."));
    VerificarPrecosAtualizados(aPedido);

    int codigoTipoPagamento = 0;
    // A TarvondoVarejo order goes out with payment code 0; any other type must have a payment form
    // with a non-zero code.
    if (aPedido.TipoPedido().Value() != TTipoPedido::TarvondoVarejo) {
        if (!aPedido.FormaPagamento() || aPedido.FormaPagamento()->Id().Codigo == 0)
            throw Exception(QStringLiteral("Pedido sem forma de pagamento informada."));
        codigoTipoPagamento = aPedido.FormaPagamento()->Id().Codigo;
    }

    const int vendedor = FSessao.Usuario().CodigoVendedor();
    const QString numeroPedido = QString::number(aPedido.IdPedido().NumeroPedido);
    if (QString::number(vendedor).size() > DigitosVendedor)
        throw Exception(QStringLiteral("Código do vendedor %1 excede %2 dígitos e não pode ser enviado no pedido. "
                                       "Contacte o suporte ao sistema.")
                            .arg(vendedor)
                            .arg(DigitosVendedor));
    // The largest number that passes is 999999; 1000000 has seven characters and is refused.
    if (numeroPedido.size() > DigitosNumeroPedido)
        throw Exception(QStringLiteral("Número do pedido %1 excede %2 dígitos e não pode ser enviado. "
                                       "Contacte o suporte ao sistema.")
                            .arg(numeroPedido)
                            .arg(DigitosNumeroPedido));

    // The counter has moved on before the post and nothing here puts it back, so a failed sending
    // leaves a gap and the next attempt goes out under a new file name.
    const QString nomeArquivo = NomeArquivoEnvio(vendedor, ProximoNumeroEnvio(FSessao));

    TArquivoPedidoWeb arquivo(SystemInfo.fAppPath, nomeArquivo);
    PreencherArquivo(arquivo, aPedido, FSessao.Workspace(), vendedor, codigoTipoPagamento);

    // Set once the backend may hold the order although no answer said so: the request went out and
    // its answer was lost, or a 200 came that could not be read or applied.
    bool podeTerChegado = false;
    try {
        return ComPrefixo(QStringLiteral("Não foi possível enviar o pedido. "), [&] {
            return Postar(aPedido, arquivo, nomeArquivo, podeTerChegado);
        });
    } catch (const Exception &e) {
        // When the order cannot have arrived, the caught exception goes on unchanged, with its own
        // type. Otherwise a plain Exception replaces it, carrying the text plus the warning.
        if (!podeTerChegado) throw;
        throw Exception(ComPonto(e.Message()) + QStringLiteral(" O pedido pode ter sido recebido pela plataforma: envie-o de novo "
                                                     "para confirmar; um pedido já recebido não é duplicado."));
    }
}

// Sends the file and interprets the answer in one of two modes. The asynchronous parameter chooses
// the resource before the post and the reading of the answer after it, and both choices must
// agree, because one mode answers with a protocol number and the other with the processing result.
bool TEnvioDoPedido::Postar(TPedidoDeVenda &aPedido, TArquivoPedidoWeb &aArquivo, const QString &aNomeArquivo,
                            bool &aPodeTerChegado)
{
    // The time is taken before the post, so the stored sending date is when the sending began, not
    // when the answer came. It comes from the clock given to the constructor, which lets a caller
    // fix the time.
    const TDateTime dataEnvio = FRelogio();
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    IRequest &request = requisicao->Request();
    request.AddHeader(QStringLiteral("fileName"), aNomeArquivo);
    request.ContentType(QStringLiteral("text/plain"));
    if (FSessao.ParametrosTarvondo().EnviarPedidoAssincrono()) {
        request.Resource(Caminhos::PedidoAssincrono);
    } else {
        // Only the synchronous mode sets its own timeout, as its answer has to carry the result of
        // the processing and not just a protocol number.
        request.Timeout(60000);
        request.Resource(Caminhos::Pedido);
    }
    request.AddBody(aArquivo.Bytes());
    IResponsePtr resposta = PostarRegistrandoEnvio(*requisicao, aPodeTerChegado);
    if (resposta->StatusCode() != 200) {
        // The platform's own reason when it gives one: "Bad Request" tells the user nothing.
        aPedido.SetMensagemStatus(MotivoRecusa(*resposta));
        // A refusal returns before the protocol, the dates and the first-send time of PAR are
        // touched, leaving only the message on the order.
        return false;
    }
    aPodeTerChegado = true;

    bool aceito = false;
    if (FSessao.ParametrosTarvondo().EnviarPedidoAssincrono()) {
        const int64_t protocolo = HttpJson::Integer(resposta->JSONObject(), "protocolo", resposta->Url());
        // The range is checked on the 64-bit value, before the narrowing to int. Zero, negatives
        // and anything above 2147483647 raise instead of being stored as a different number.
        if (protocolo < 1 || protocolo > INT32_MAX)
            throw Exception(QStringLiteral("Protocolo de envio inválido: %1").arg(protocolo));
        aPedido.SetProtocoloEnvio(static_cast<int>(protocolo));
        aPedido.SetDataEnvio(dataEnvio);
        aceito = true;
    } else {
        ParseRespostaProcessamento(resposta->JSONObject(), aPedido, dataEnvio);
        // A 200 alone is not acceptance. The parser can return normally with just a status and a
        // message, and the order then has no control number, so the result is false.
        aceito = aPedido.MvsControle() > 0;
    }
    // Reached after any 200 that was read and applied, even when the order was not accepted; an
    // exception above skips it.
    MarcarPrimeiroEnvio();
    return aceito;
}

// Works in three stages: read and type-check every member, convert and check ranges, and only then
// write to the order. A new member should be read in the first stage, since one read after
// SetStatus could raise with the order already changed.
void TEnvioDoPedido::ParseRespostaProcessamento(const nlohmann::json &aResposta, TPedidoDeVenda &aPedido,
                                                TDateTime aDataEnvio)
{
    const QString origem = QStringLiteral("backend");
    const auto inteiro = [&](const char *nome) { return HttpJson::Integer(aResposta, nome, origem); };
    const auto numero = [&](const char *nome) { return HttpJson::Number(aResposta, nome, origem); };
    const auto logico = [&](const char *nome) { return HttpJson::Boolean(aResposta, nome, origem); };
    const auto texto = [&](const char *nome) { return HttpJson::Text(aResposta, nome, origem); };

    const int64_t mvscontrole = inteiro("mvscontrole");
    if (mvscontrole > INT32_MAX || mvscontrole < INT32_MIN)
        throw Exception(QStringLiteral("Número de controle fora do intervalo: %1").arg(mvscontrole));
    const double totalProdutos = numero("totalProdutos");
    const double totalICMSST = numero("totalICMSST");
    const double totalFrete = numero("totalFrete");
    const double totalOperacao = numero("totalOperacao");
    const bool bloqueio = logico("clienteComBloqueio");
    const bool pendencia = logico("clienteComPendenciaFinanceira");
    const bool limite = logico("clienteComLimiteDeCreditoExcedido");
    const bool erro = logico("comErroNaImportacao");
    const bool jaImportado = logico("jaImportadoAnteriormente");
    const bool importado = logico("importadoComSucesso");
    const QString mensagemSucesso = texto("mensagemSucesso");
    const QString pendencias = texto("mensagensPendencias");
    const nlohmann::json &itens = HttpJson::Member(aResposta, "itensAtendidos", origem);
    if (!itens.is_array())
        throw Exception(QStringLiteral("Resposta inesperada de %1: o membro \"itensAtendidos\" não é uma lista").arg(origem));
    // The served quantities are gathered first, so that a malformed entry in the middle of the
    // list raises before any item has been updated.
    std::vector<std::pair<int64_t, double>> atendidos;
    for (const nlohmann::json &i : itens)
        atendidos.emplace_back(HttpJson::Integer(i, "proCodigo", origem), HttpJson::Number(i, "qtdeAtendida", origem));

    // Totals in ten-thousandths, halves to even, before anything changes: a value beyond Currency
    // must not leave the order half written.
    const auto moeda = [&](double v, const char *nome) {
        // Currency holds ten-thousandths in 64 bits, which ends near 9.22e14; the limit of 9.0e14
        // stays below that. The finite test is needed on its own, because a NaN compares false
        // with the limit and would pass.
        if (!std::isfinite(v) || std::fabs(v) > 9.0e14)
            throw Exception(QStringLiteral("Resposta inesperada de %1: o membro \"%2\" está fora do intervalo")
                                .arg(origem, QString::fromLatin1(nome)));
        return SomarDouble(Currency(), v);
    };
    const Currency cProdutos = moeda(totalProdutos, "totalProdutos");
    const Currency cICMSST = moeda(totalICMSST, "totalICMSST");
    const Currency cFrete = moeda(totalFrete, "totalFrete");
    const Currency cOperacao = moeda(totalOperacao, "totalOperacao");

    if (mvscontrole > 0) {
        // The order's own guards, checked before the first change.
        if (aPedido.MvsControle() > 0) throw Exception(QStringLiteral("Alteração do campo MvsControle não permitida."));
        // The sending date may already be on the order or come with this call. With neither, an
        // order would receive a control number without a date.
        if (aPedido.DataEnvio() == 0 && aDataEnvio <= 0)
            throw Exception(QStringLiteral("Pedido não possui data de envio informada ou número do pedido processado."));
    }

    // Later lines overwrite earlier ones, so an error outranks a pending analysis, which outranks
    // creation. An order imported with its credit limit exceeded ends as "EmAnalise". With no flag
    // set, the status is written as empty text.
    QString status;
    if (importado || jaImportado) status = QStringLiteral("Criado");
    if (bloqueio || pendencia || limite) status = QStringLiteral("EmAnalise");
    if (erro) status = QStringLiteral("ErroProcessamento");
    aPedido.SetStatus(status);

    // Without a positive control number only the status and the pending messages are kept; totals,
    // date and served quantities stay as they were.
    if (mvscontrole <= 0) {
        aPedido.SetMensagemStatus(pendencias);
        return;
    }
    // The date goes in before the control number, in line with the guard above, and a date already
    // on the order is kept.
    if (aDataEnvio > 0 && aPedido.DataEnvio() == 0) aPedido.SetDataEnvio(aDataEnvio);
    aPedido.SetMvsControle(static_cast<int>(mvscontrole));
    aPedido.SetMensagemStatus(mensagemSucesso + QuebraLinha + pendencias);
    aPedido.SetTotaisPedidoProcessado(cProdutos, cICMSST, cFrete, cOperacao);
    // Products the order does not have are skipped, and items the answer does not mention keep
    // their served quantity.
    for (const auto &[codigo, quantidade] : atendidos) {
        if (codigo < INT32_MIN || codigo > INT32_MAX) continue;  // no product has such a code
        if (TItemPedido *item = aPedido.ProcurarItemPorCodigoProduto(static_cast<int>(codigo)))
            item->SetQuantidadeAtendida(quantidade);
    }
}
