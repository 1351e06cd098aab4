/*
 * Carries out the operations on sales orders, from creation, pricing and sending to line changes,
 * deletion and printing. Stored orders and lines are reached through the DAOs of the session,
 * while the clock and the sending terms are handed in by the caller. New orders pass the seller
 * and type rules before they reach the DAO. Once an order has a sending date, saving and deleting
 * it are refused. Deletions release the stock reservations at the backend first and remove the
 * local rows afterwards, inside a transaction.
 */
#include "Tarvondo.PedidoDeVenda.UseCases.h"

#include "Infra.DBEngine.Transaction.h"
#include "Infra.QueryEngine.h"
#include "Tarvondo.AtualizacaoPedido.h"
#include "Tarvondo.AtualizacaoPrecoDescontoPedido.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Consulta.ReservaLocal.DAOFirebird.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.Database.Update.h"
#include "Tarvondo.EnvioDoPedido.h"
#include "Tarvondo.Exceptions.h"
#include "Tarvondo.Pedido.Falhas.h"
#include "Tarvondo.Relatorio.ImpressaoPedidoDeVenda.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.ReservaProduto.Baixa.h"
#include "Tarvondo.Sessao.h"
#include "UTermoEnvioPedido.h"

#include <QBuffer>

using Tarvondo::DAO::P;

namespace {

// The conditions are compared as exact text, so a condition spelled differently counts as neither
// cash nor term.
const QString Avista = QStringLiteral("À vista");
const QString Aprazo = QStringLiteral("A prazo");
const QString QuebraLinha = QStringLiteral("\r\n");
constexpr int TipoVarejo = static_cast<int>(TTipoPedido::TarvondoVarejo);

QString NaoEncontrado(const TIdPedido &aId)
{
    return QStringLiteral("Pedido de venda nº %1 não encontrado.").arg(aId.NumeroPedido);
}

}  // namespace

// Without terms from the caller, the implementation that uses a window is taken, so FTermo is
// never null when EnviarPedido asks it.
TPedidoDeVendaUseCases::TPedidoDeVendaUseCases(TDadosSessao &aSessao, ITermoEnvioPedidoPtr aTermo, TRelogio aRelogio)
    : FSessao(aSessao), FTermo(aTermo ? std::move(aTermo) : std::make_shared<TTermoEnvioPedidoJanela>()),
      FRelogio(std::move(aRelogio))
{
}

IPedidoDeVendaUseCasesPtr TPedidoDeVendaUseCases::New(TDadosSessao &aSessao, ITermoEnvioPedidoPtr aTermo, TRelogio aRelogio)
{
    return std::make_shared<TPedidoDeVendaUseCases>(aSessao, std::move(aTermo), std::move(aRelogio));
}

// The customer is held by a unique_ptr, so the copy is made field by field with a customer of its
// own. The creation methods can then change or move parts of the copy while the caller's data
// stays as it was. A field added to the DTO must be added here too, or it gets lost on the way to
// the DAO.
TNovoPedidoDTO TPedidoDeVendaUseCases::Copia(const TNovoPedidoDTO &aDTO) const
{
    TNovoPedidoDTO copia;
    copia.TipoPedido = aDTO.TipoPedido;
    copia.CodigoVendedor = aDTO.CodigoVendedor;
    copia.PercentualDesconto = aDTO.PercentualDesconto;
    copia.CondicaoPagamento = aDTO.CondicaoPagamento;
    if (aDTO.Cliente) copia.Cliente = std::make_unique<TCliente>(*aDTO.Cliente);
    copia.Observacao = aDTO.Observacao;
    copia.Sistema = aDTO.Sistema;
    return copia;
}

void TPedidoDeVendaUseCases::ValidarVendedor()
{
    if (FSessao.Usuario().CodigoVendedor() == 0)
        throw Exception(QStringLiteral("Usuário sem identificação do vendedor. Contacte o suporte ao sistema."));
}

// Only sellers are restricted; other user types return at once. Types 1 and 3 are open to every
// seller, and type 2 needs the retail permission.
void TPedidoDeVendaUseCases::ValidarTipoPedido(const TNovoPedidoDTO &aDTO)
{
    const TUsuario &usuario = FSessao.Usuario();
    if (!TTipoUsuarioHelper::EhVendedor(usuario.Tipo().Value())) return;
    const int tipo = aDTO.TipoPedido.Ordinal();
    if (usuario.Permissoes().PermitePedidoVarejo()) {
        if (tipo < 1 || tipo > 3)
            throw Exception(QStringLiteral("Tipo do pedido inválido. Utilize um dos tipos válidos [1, 2 ou 3]"));
    } else if (tipo != 1 && tipo != 3) {
        throw Exception(QStringLiteral("Tipo do pedido inválido. Utilize um dos tipos válidos [1 ou 3]"));
    }
}

// A discount of 0 counts as not given and is replaced by the suggestion; any other value from the
// caller stays. Without a customer nothing is suggested.
void TPedidoDeVendaUseCases::AplicarDescontoPadrao(TNovoPedidoDTO &aDTO)
{
    if (aDTO.PercentualDesconto == 0 && aDTO.Cliente)
        aDTO.PercentualDesconto =
            PercentualDescontoSugerido(*aDTO.Cliente, aDTO.TipoPedido.Ordinal(), aDTO.CondicaoPagamento);
}

// Takes the first percentage above 0, going from the specific to the general. For a cash order
// that is the customer's cash discount, then the customer's term discount, then the general
// parameter, retail or not. A customer with cash 0 and term 5 thus gets 5 on a cash order. A term
// order never looks at the cash discount, and any other condition gives 0.
double TPedidoDeVendaUseCases::PercentualDescontoSugerido(const TCliente &aCliente, int aTipoPedido,
                                                          const QString &aCondicaoPagamento)
{
    const TDadosSessao::TParametrosTarvondo &par = FSessao.ParametrosTarvondo();
    if (aCondicaoPagamento == Avista) {
        if (aCliente.PercentualDescontoAvista() > 0) return aCliente.PercentualDescontoAvista();
        if (aCliente.PercentualDescontoAprazo() > 0) return aCliente.PercentualDescontoAprazo();
        return aTipoPedido == TipoVarejo ? par.PercentualDescontoAvistaVarejo() : par.PercentualDescontoAvista();
    }
    if (aCondicaoPagamento == Aprazo) {
        if (aCliente.PercentualDescontoAprazo() > 0) return aCliente.PercentualDescontoAprazo();
        return aTipoPedido == TipoVarejo ? par.PercentualDescontoAprazoVarejo() : par.PercentualDescontoAprazo();
    }
    return 0;
}

// Follows the same order as the suggestion but over the customer's limits. When no limit is set,
// the suggested discount itself is the ceiling.
double TPedidoDeVendaUseCases::PercentualDescontoLimite(const TCliente &aCliente, int aTipoPedido,
                                                        const QString &aCondicaoPagamento)
{
    const double sugerido = PercentualDescontoSugerido(aCliente, aTipoPedido, aCondicaoPagamento);
    if (aCondicaoPagamento == Avista) {
        if (aCliente.LimitePercentualDescontoAvista() > 0) return aCliente.LimitePercentualDescontoAvista();
        if (aCliente.LimitePercentualDescontoAprazo() > 0) return aCliente.LimitePercentualDescontoAprazo();
    } else if (aCondicaoPagamento == Aprazo) {
        if (aCliente.LimitePercentualDescontoAprazo() > 0) return aCliente.LimitePercentualDescontoAprazo();
    }
    return sugerido;
}

// Compares the discount hidden in the unit price with the customer's limit plus the general
// tolerance. With a table price of 200 and a unit price of 170 the discount is 15, which passes
// for a limit of 12 and a tolerance of 3; a price of 169 gives 15.5 and is refused. Customers with
// neither limit set, and promotional prices, are not checked.
void TPedidoDeVendaUseCases::ValidarLimitePreco(const TPedidoDeVenda &aPedido, const TItemPedido &aItem)
{
    const TCliente *cliente = aPedido.Cliente();
    if (!cliente || (cliente->LimitePercentualDescontoAvista() == 0 && cliente->LimitePercentualDescontoAprazo() == 0))
        return;
    if (aItem.PrecoPromocional()) return;
    // Without a table price there is no discount to measure (and no number to divide by).
    if (!(aItem.PrecoTabela() > 0)) return;
    const double desconto = 100 - aItem.PrecoUnitario() / aItem.PrecoTabela() * 100;
    const double permitido =
        FSessao.ParametrosTarvondo().DifMaxPercPer()
        + (aPedido.CondicaoPagamentoAvista() ? cliente->LimitePercentualDescontoAvista() : cliente->LimitePercentualDescontoAprazo());
    // The quotient carries binary noise: a discount equal to the limit must pass.
    if (desconto > permitido + 1e-9) throw Exception(QStringLiteral("Valor do item não permitido."));
}

std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaUseCases::NovoPedido(const TNovoPedidoDTO &aDTO)
{
    return ComPrefixo(QStringLiteral("Não foi possível gerar um novo pedido.") + QuebraLinha, [&] {
        ValidarVendedor();
        // The default discount is written into this copy, so the caller's DTO keeps its 0.
        TNovoPedidoDTO dto = Copia(aDTO);
        ValidarTipoPedido(dto);
        AplicarDescontoPadrao(dto);
        return FSessao.DAOEntidades()->PedidoDeVendaDAO()->Inserir(dto);
    });
}

std::unique_ptr<TPedidoDeVendaAcrescimo> TPedidoDeVendaUseCases::NovoPedidoAcrescimo(const TNovoPedidoDTO &aDTO,
                                                                                    int aNumeroPedidoOriginal)
{
    // The transaction opens before the status update of the original and the insertion, so a
    // failure in a later step can undo the local changes together.
    TTransactionGuard transacao(FSessao.RepositorioLocal());
    try {
        ValidarVendedor();
        TNovoPedidoDTO dto = Copia(aDTO);
        ValidarTipoPedido(dto);

        IPedidoDeVendaDAOPtr dao = FSessao.DAOEntidades()->PedidoDeVendaDAO();
        std::unique_ptr<TPedidoDeVenda> original = dao->ObterPorNumero(aNumeroPedidoOriginal);
        if (!original) throw EAcrescimoNaoPermitido(QStringLiteral("Pedido original não informado."));
        TAtualizacaoStatusPedido(FSessao).Atualizar(*original);

        // The add-on takes the discount and the payment condition of its original, whatever the
        // caller asked for. They are read here because the original is moved into the add-on below
        // and the local pointer is empty from then on.
        dto.PercentualDesconto = original->PercentualDesconto();
        dto.CondicaoPagamento = original->CondicaoPagamento();
        const TIdPedido id = dao->InserirAcrescimo(dto, aNumeroPedidoOriginal);

        auto acrescimo = std::make_unique<TPedidoDeVendaAcrescimo>(std::move(original));
        acrescimo->SetIdPedido(id);
        acrescimo->SetDataPedido(Rtl::DateOf(FRelogio()));
        acrescimo->SetTipoPedido(dto.TipoPedido);
        acrescimo->SetCodigoVendedor(dto.CodigoVendedor);
        // The customer is moved out of the copy, which is possible only now that InserirAcrescimo
        // has used it.
        if (dto.Cliente) acrescimo->SetCliente(std::move(dto.Cliente));
        acrescimo->SetPercentualDesconto(dto.PercentualDesconto);
        acrescimo->SetCondicaoPagamento(dto.CondicaoPagamento);
        acrescimo->SetVersao(dto.Sistema);
        // This check runs on the finished add-on, after its row was inserted; when it throws, the
        // rollback below removes that row.
        acrescimo->ValidarPedidoOriginal();

        transacao.Commit();
        return acrescimo;
    } catch (const EAcrescimoNaoPermitido &) {
        // This exception goes on with its own type and message, so a caller can tell a refused
        // add-on from a technical failure, which gets the general prefix.
        transacao.Rollback();
        throw;
    } catch (const std::exception &e) {
        transacao.Rollback();
        throw Exception(QStringLiteral("Não foi possível gerar um novo pedido.") + QuebraLinha + MensagemFalha(e));
    }
}

// Gives the other methods an order that is never null: an unknown id ends in an exception that
// names the order number.
std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaUseCases::Carregar(const TIdPedido &aId)
{
    std::unique_ptr<TPedidoDeVenda> pedido = FSessao.DAOEntidades()->PedidoDeVendaDAO()->ObterPorId(aId);
    if (!pedido) throw Exception(NaoEncontrado(aId));
    return pedido;
}

void TPedidoDeVendaUseCases::AtualizarPreco(TPedidoDeVenda &aPedido)
{
    TAtualizacaoPrecoDesconto::New(FSessao, FRelogio)->AtualizarPreco(aPedido, false, aPedido.PercentualDesconto());
}

std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaUseCases::ObterPedido(const TIdPedido &aId)
{
    std::unique_ptr<TPedidoDeVenda> pedido = Carregar(aId);
    // Only an order that has not been sent is priced again; a sent one keeps the prices it was
    // loaded with.
    if (pedido->DataEnvio() == 0) AtualizarPreco(*pedido);
    return pedido;
}

std::unique_ptr<TPedidoDeVenda> TPedidoDeVendaUseCases::ObterPedidoParaEnvio(const TIdPedido &aId)
{
    std::unique_ptr<TPedidoDeVenda> pedido = Carregar(aId);
    // Both values must be set for the order to count as transmitted. One with a sending date but
    // no MvsControle may be sent again.
    if (pedido->DataEnvio() > 0 && pedido->MvsControle() > 0)
        throw Exception(QStringLiteral("Pedido nº %1 já transmitido.").arg(aId.NumeroPedido));
    AtualizarPreco(*pedido);
    return pedido;
}

bool TPedidoDeVendaUseCases::EnviarPedido(TPedidoDeVenda &aPedido)
{
    TEnvioDoPedido envio(FSessao, FRelogio);
    // An order that already has a finishing date keeps it, so a repeated sending does not move it.
    if (aPedido.DataFinalizacao() == 0) aPedido.SetDataFinalizacao(FRelogio());
    // The tests run from left to right, so the terms are put to the user only when a customer is
    // logged in, a first-order message exists and this is the first sending. Declining returns
    // false before anything is stored or sent.
    if (TTipoUsuarioHelper::EhCliente(FSessao.Usuario().Tipo().Value()) && !FSessao.MensagemPrimeiroPedidoCliente().isEmpty()
        && envio.PrimeiroEnvio() && !FTermo->Aceitar(FSessao))
        return false;

    IPedidoDeVendaDAOPtr dao = FSessao.DAOEntidades()->PedidoDeVendaDAO();
    // Stored before the sending, so the finishing date is kept even if Enviar throws. The second
    // update stores the order as it stands after the attempt, also when Enviar returns false.
    dao->Atualizar(aPedido);
    const bool enviado = envio.Enviar(aPedido);
    dao->Atualizar(aPedido);
    return enviado;
}

bool TPedidoDeVendaUseCases::SalvarPedido(TPedidoDeVenda &aPedido)
{
    IPedidoDeVendaDAOPtr dao = FSessao.DAOEntidades()->PedidoDeVendaDAO();
    // The sending date is checked on the stored order, not on the caller's object, which may have
    // been loaded before the order was sent.
    std::unique_ptr<TPedidoDeVenda> gravado = dao->ObterPorId(aPedido.IdPedido());
    if (!gravado) throw Exception(NaoEncontrado(aPedido.IdPedido()));
    if (gravado->DataEnvio() > 0)
        throw Exception(QStringLiteral("Pedido nº %1 já transmitido. Alterações neste pedido não são mais permitidas.")
                            .arg(aPedido.IdPedido().NumeroPedido));
    dao->Atualizar(aPedido);
    return true;
}

bool TPedidoDeVendaUseCases::ExcluirPedido(const TIdPedido &aId)
{
    return ComPrefixo(QStringLiteral("Não foi realizar a exclusão do pedido. Motivo: "), [&] {
        IPedidoDeVendaDAOPtr dao = FSessao.DAOEntidades()->PedidoDeVendaDAO();
        std::unique_ptr<TPedidoDeVenda> pedido = dao->ObterPorId(aId);
        if (!pedido) throw Exception(NaoEncontrado(aId));
        if (pedido->DataEnvio() > 0)
            throw Exception(QStringLiteral("Pedido nº %1 já transmitido. Exclusão não permitida.").arg(aId.NumeroPedido));

        // The backend's releases cannot be rolled back: they all come first, each marked locally as
        // soon as it is accepted, and only then the local rows go, together.
        const int cliente = pedido->Cliente() ? pedido->Cliente()->IdCliente().Codigo : 0;
        // If a release throws, the loop ends and the order with its lines is still in the local
        // database. An order without a customer looks for reservations under customer code 0.
        for (const std::unique_ptr<TItemPedido> &item : pedido->Itens())
            LiberarReservasProduto(cliente, item->IdProduto().Codigo);

        TTransactionGuard transacao(FSessao.RepositorioLocal());
        const bool excluido = dao->Excluir(aId);
        transacao.Commit();
        return excluido;
    });
}

// The line joins the order in memory only after the DAO has inserted it. On success the caller's
// pointer is left empty; on false or an exception from the steps before, the caller still owns the
// item.
bool TPedidoDeVendaUseCases::AdicionarItemPedido(TPedidoDeVenda &aPedido, std::unique_ptr<TItemPedido> &aItem)
{
    ValidarLimitePreco(aPedido, *aItem);
    aItem->SetDataPedido(Rtl::DateOf(FRelogio()));
    if (!FSessao.DAOEntidades()->ItemPedidoDeVendaDAO()->Inserir(aPedido.IdPedido(), *aItem)) return false;
    aPedido.Itens().push_back(std::move(aItem));
    return true;
}

bool TPedidoDeVendaUseCases::AlterarItemPedido(TPedidoDeVenda &aPedido, TItemPedido &aItem)
{
    // The price rule is applied to changes as well, so a line cannot be added at an allowed price
    // and lowered past the limit afterwards.
    ValidarLimitePreco(aPedido, aItem);
    return FSessao.DAOEntidades()->ItemPedidoDeVendaDAO()->Atualizar(aPedido.IdPedido(), aItem);
}

bool TPedidoDeVendaUseCases::ExcluirItemPedido(const TIdPedido &aIdPedido, const TIdProduto &aIdProduto, int aCodigoCliente)
{
    return ComPrefixo(QStringLiteral("Não foi possível excluir o item. Motivo: "), [&] {
        // Released at the backend first (see ExcluirPedido), then the local row.
        LiberarReservasProduto(aCodigoCliente, aIdProduto.Codigo);
        TTransactionGuard transacao(FSessao.RepositorioLocal());
        const bool excluido = FSessao.DAOEntidades()->ItemPedidoDeVendaDAO()->Excluir(aIdPedido, aIdProduto);
        transacao.Commit();
        return excluido;
    });
}

void TPedidoDeVendaUseCases::LiberarReservasProduto(int aCodigoCliente, int aCodigoProduto)
{
    std::unique_ptr<TReservasLocal> reservas =
        TReservasLocalDAOFirebird::New(FSessao)->ObterReservas(aCodigoCliente, aCodigoProduto);
    // No reservations, or a reserved total of 0, is a normal case and leaves nothing to release.
    if (!reservas || !(reservas->TotalReservado() > 0)) return;
    // Only reservations of type EXTERNO are released at the backend; others are skipped.
    for (const std::unique_ptr<TDadosReservaLocal> &reserva : reservas->Reservas())
        if (reserva->Tipo == QStringLiteral("EXTERNO")) BaixarReserva(*reserva);
}

void TPedidoDeVendaUseCases::BaixarReserva(const TDadosReservaLocal &aReserva)
{
    // The platform is asked first, and the local mark is set only if that call returns without an
    // exception, so a failed release is not recorded as done.
    BaixarReservaNaPlataforma(FSessao, aReserva.Controle, aReserva.VenCodigo,
                              QStringLiteral("Não foi possível baixar a reserva do produto. Motivo: "));
    MarcarReservaBaixada(FSessao, aReserva.Controle);
}

// Any status other than 200 gives a null pointer instead of an exception, so the caller must test
// the result before using the table.
std::unique_ptr<TDataSet> TPedidoDeVendaUseCases::ConsultarReservasOnline()
{
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Resource(Caminhos::ReservaProduto).ResourceSuffix(Caminhos::SufixoConsultar);
    IResponsePtr resposta = requisicao->Get();
    if (resposta->StatusCode() != 200) return nullptr;
    std::unique_ptr<TDataSet> tabela = CriarMemTable();
    QBuffer corpo;
    corpo.setData(resposta->RawBytes());
    corpo.open(QIODevice::ReadOnly);
    CarregarMemTable(*tabela, corpo);
    return tabela;
}

void TPedidoDeVendaUseCases::ImprimirPedido(const TIdPedido &aId)
{
    // Loaded without a price update, so the printout shows the order as stored, also when it has
    // not been sent yet.
    std::unique_ptr<TPedidoDeVenda> pedido = Carregar(aId);
    TImpressaoPedidoDeVenda impressao(FSessao);
    impressao.Imprimir(*pedido);
}
