// Every path of the distributor's services, as the constants and the request wrapper make it.
#include "../session/SessaoFixture.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "LinhaTest.h"

// Takes the session fixture as it stands, so the test gets Sessao() and the loopback backend
// FBackend from it.
class CaminhosTest : public SessaoTest {};

// Each row builds a real request from a path constant, sends it over the loopback and counts its
// arrival under a path written out in full. A changed constant, suffix or base URL therefore fails
// the row that uses it.
TEST_F(CaminhosTest, EveryPathReachesTheServiceAsTheDistributorNamesIt)
{
    // Selects the base URL and the sender of a row: Backend goes through the TRequisicaoBackend
    // wrapper, the other two through a plain TRequest whose base URL is read from the session.
    enum class Servico { Backend, Registro, Autenticacao };
    // Recurso, Sufixo and Segmentos are what the caller supplies, and Caminho is what must come of
    // them. For example, PedidoStatus with SufixoStatus and pedidoId = 901 must arrive as
    // /tarvondo/pedido/901/status.
    struct Caso {
        Servico Base;
        const char *Metodo;
        QString Recurso;
        QString Sufixo;
        std::vector<std::pair<QString, QString>> Segmentos;
        std::string Caminho;  // as the peer receives it
    };
    const auto seg = [](const char *n, const char *v) { return std::pair{QString::fromLatin1(n), QString::fromLatin1(v)}; };
    // ReservaProdutoConsultar alone, and ReservaProduto with SufixoConsultar, must both end at
    // /tarvondo/reservaProduto/consultar, so the two ways of naming that path are held together
    // here.
    const std::vector<Caso> casos = {
        {Servico::Backend, "POST", Caminhos::Pedido, {}, {}, "/tarvondo/pedido"},
        {Servico::Backend, "POST", Caminhos::PedidoAssincrono, {}, {}, "/tarvondo/pedidoAssincrono"},
        {Servico::Backend, "GET", Caminhos::PedidoStatus, Caminhos::SufixoStatus, {seg("pedidoId", "901")}, "/tarvondo/pedido/901/status"},
        {Servico::Backend, "GET", Caminhos::PedidoAssincronoStatus, Caminhos::SufixoStatus, {seg("protocolo", "77")},
         "/tarvondo/pedidoAssincrono/77/status"},
        {Servico::Backend, "GET", Caminhos::ConsultaSaldoEstoque, {}, {}, "/tarvondo/consultaSaldoEstoque/consultar"},
        {Servico::Backend, "GET", Caminhos::ReservaProdutoConsultar, {}, {}, "/tarvondo/reservaProduto/consultar"},
        {Servico::Backend, "GET", Caminhos::ReservaProduto, Caminhos::SufixoConsultar, {}, "/tarvondo/reservaProduto/consultar"},
        {Servico::Backend, "POST", Caminhos::ReservaProdutoReservar, {}, {}, "/tarvondo/reservaProduto/reservar"},
        {Servico::Backend, "POST", Caminhos::ReservaProdutoBaixar, {}, {}, "/tarvondo/reservaProduto/baixar"},
        {Servico::Backend, "POST", Caminhos::RmaAutorizacao, {}, {}, "/tarvondo/rma/autorizacao"},
        {Servico::Backend, "GET", Caminhos::ClienteCnpj, {}, {seg("cnpj", "11222333000181")}, "/tarvondo/cliente/cnpj/11222333000181"},
        {Servico::Backend, "POST", Caminhos::Cliente, {}, {}, "/tarvondo/cliente"},
        {Servico::Backend, "POST", Caminhos::ImportacaoArquivos, {}, {}, "/tarvondo/importacao/arquivos"},
        {Servico::Backend, "GET", Caminhos::RetornoListaArquivos, {}, {}, "/tarvondo/retorno/lista_arquivos"},
        {Servico::Backend, "GET", Caminhos::RetornoArquivo, {}, {}, "/tarvondo/retorno/arquivo"},
        {Servico::Backend, "GET", Caminhos::TermosDeUsoHashMD5, {}, {}, "/tarvondo/termosDeUso/hashMD5"},
        {Servico::Backend, "GET", Caminhos::TermosDeUso, {}, {}, "/tarvondo/termosDeUso"},
        {Servico::Backend, "POST", Caminhos::AceitarTermoDeUso, {}, {seg("md5", "abc123")}, "/tarvondo/aceitarTermoDeUso/abc123"},
        {Servico::Backend, "GET", Caminhos::ReenviarEmailConfirmacao, {}, {}, "/tarvondo/reenviarEmailConfirmacao"},
        {Servico::Backend, "POST", Caminhos::ClienteCriarUsuario, {}, {}, "/tarvondo/cliente/criarUsuario"},
        {Servico::Registro, "GET", Caminhos::RegistroClienteCnpj, {}, {seg("cnpj", "11222333000181")},
         "/registroTarvondo/cliente/cnpj/11222333000181"},
        {Servico::Registro, "GET", Caminhos::RegistroClienteUsuarios, {}, {seg("cnpj", "11222333000181"), seg("cpf", "12345678909")},
         "/registroTarvondo/cliente/cnpj/11222333000181/usuarios/12345678909"},
        {Servico::Registro, "POST", Caminhos::RegistroCliente, {}, {}, "/registroTarvondo/cliente"},
        {Servico::Autenticacao, "POST", Caminhos::AutenticacaoRecoveryPassword, {}, {}, "/auth/recoveryPassword"},
        {Servico::Autenticacao, "POST", Caminhos::AutenticacaoResetPassword, {}, {}, "/auth/reset-password"},
        {Servico::Autenticacao, "POST", Caminhos::AutenticacaoChangePassword, {}, {}, "/auth/change-password"},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Caminho, [&] {
        FBackend.Peer().Script(c.Metodo, c.Caminho, {HttpReply{200, "{}", "application/json"}});
        // Two rows share GET /tarvondo/reservaProduto/consultar, so the count may already be above
        // zero when a row starts. Taking the difference keeps the check on this row's own request.
        const int antes = FBackend.Contar(c.Metodo, c.Caminho);
        // Both owners are declared outside the branches because r merely points into one of them
        // and is still used after the branch ends.
        IRequisicaoBackendPtr backend;
        IRequestPtr simples;
        IRequest *r = nullptr;
        if (c.Base == Servico::Backend) {
            backend = TRequisicaoBackend::New(Sessao());
            r = &backend->Request();
        } else {
            simples = TRequest::New();
            simples->BaseURL(c.Base == Servico::Registro ? Sessao().UrlRegistro() : Sessao().UrlAuthentication());
            r = simples.get();
        }
        // Rows without a suffix pass a null QString here, and the resource must then stand alone
        // in the path.
        r->Resource(c.Recurso).ResourceSuffix(c.Sufixo);
        for (const auto &[nome, valor] : c.Segmentos) r->AddUrlSegment(nome, valor);
        // Metodo is a char pointer, so it is wrapped in a string to compare the text and not the
        // address.
        const bool post = std::string(c.Metodo) == "POST";
        if (post) r->AddBody(nlohmann::json::object());
        // The backend pointer is set just for Servico::Backend, so it also decides who sends: the
        // wrapper's own Post or Get, or those of the plain request.
        IResponsePtr resposta = backend ? (post ? backend->Post() : backend->Get()) : (post ? r->Post() : r->Get());
        EXPECT_EQ(resposta->StatusCode(), 200) << c.Caminho;
        EXPECT_EQ(FBackend.Contar(c.Metodo, c.Caminho) - antes, 1) << c.Caminho;
    });
}
