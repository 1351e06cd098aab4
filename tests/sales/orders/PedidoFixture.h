/*
 * Puts the local database and the session into one known state before each test and gives tests
 * short ways to build orders and talk to the scripted backend. SetUp fills the tables; Dto builds
 * an order's header in memory, NovoPedidoGravado stores it, and Item and FormaPagamento complete
 * the order that comes back. Responder sets up a server answer before the code under test runs,
 * and Chamadas counts the requests afterwards. The codes the builders use have to match the rows
 * SetUp inserts.
 */
#pragma once
// A session on a fresh local file with two customers, four products and two payment forms, a seller
// logged in (code 5) and a clock fixed at 12/12/2026 10:00; orders are made through the repository.
#include "../session/SessaoFixture.h"
#include "ApoioPedidos.h"
#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Relogio.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>



// The synchronous answer of an import, every key present.
inline nlohmann::json RespostaImportado(int mvscontrole = 901)
{
    // The amounts are independent: 123.45 + 0.03125 + 0.09375 is 123.575, not the 131.2 of
    // totalOperacao, so a mixed-up key shows. The two small ones are exact in binary and have five
    // decimals, so rounding to cents would show too.
    return {{"mvscontrole", mvscontrole},
            {"totalProdutos", 123.45},
            {"totalICMSST", 0.03125},
            {"totalFrete", 0.09375},
            {"totalOperacao", 131.2},
            {"clienteComBloqueio", false},
            {"clienteComPendenciaFinanceira", false},
            {"clienteComLimiteDeCreditoExcedido", false},
            {"comErroNaImportacao", false},
            {"jaImportadoAnteriormente", false},
            {"importadoComSucesso", true},
            {"mensagemSucesso", "Pedido importado"},
            {"mensagensPendencias", "Sem pendências"},
            {"itensAtendidos", nlohmann::json::array({{{"proCodigo", 10}, {"qtdeAtendida", 1.5}}})}};
}

class PedidoTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        CriarBanco();
        // One transaction: one flush to disk instead of one per row.
        Sessao().RepositorioLocal()->StartTx();
        Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (345, 'OFICINA SÃO JOÃO')"),
              QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (346, 'AUTO CENTER')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (10, 'F-10', 'PASTILHA', 33.33)"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (20, 'F-20', 'DISCO', 100)"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (30, 'F-30', 'CORREIA', 50)"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (40, 'F-40', 'FILTRO', 10)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (5, 'BOLETO')"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (6, 'PIX')")});
        // Ends the transaction before the test body, which may start its own or check that none is
        // open.
        Sessao().RepositorioLocal()->CommitTX();
        TUsuario &u = Sessao().Usuario();
        u.SetCodigoVendedor(5);
        u.SetTipo(TTipoUsuario::Vendedor);
        u.SetEmail(QStringLiteral("ana@loja.com.br"));
    }

    // The lambda reads FAgora at each call, so a test moves the clock by assigning that field; it
    // holds a pointer to this fixture and must not outlive it.
    TRelogio Relogio() { return [this] { return FAgora; }; }
    static TDateTime Dia(int d, int h = 0, int m = 0) { return Rtl::EncodeDate(2026, 12, d) + Rtl::EncodeTime(h, m, 0, 0); }

    static std::unique_ptr<TCliente> Cliente(int codigo = 345)
    {
        auto c = std::make_unique<TCliente>();
        c->SetIdCliente(TIdCliente{codigo});
        c->SetNomeRazao(codigo == 345 ? QStringLiteral("OFICINA SÃO JOÃO") : QStringLiteral("AUTO CENTER"));
        return c;
    }
    static TNovoPedidoDTO Dto(TTipoPedido tipo = TTipoPedido::Tarvondo, int cliente = 345)
    {
        TNovoPedidoDTO dto;
        dto.TipoPedido = tipo;
        dto.CodigoVendedor = 5;
        dto.PercentualDesconto = 7.5;
        dto.CondicaoPagamento = QStringLiteral("À vista");
        dto.Cliente = Cliente(cliente);
        dto.Sistema = QStringLiteral("App.Tarvondo 2.4.1");
        return dto;
    }
    // A stored order of customer 345 without items.
    std::unique_ptr<TPedidoDeVenda> NovoPedidoGravado(TTipoPedido tipo = TTipoPedido::Tarvondo, int cliente = 345)
    {
        TNovoPedidoDTO dto = Dto(tipo, cliente);
        return Sessao().DAOEntidades()->PedidoDeVendaDAO()->Inserir(dto);
    }
    // Stores a line and appends it to the order.
    TItemPedido &Item(TPedidoDeVenda &p, int produto, double qtd, double tabela, double unitario, TDateTime dia)
    {
        // The line is stored first because the move empties l. The returned reference is to the
        // object the order now holds, so it lasts only while the line stays there. Product 10 gets
        // F-10, as in SetUp.
        auto l = std::make_unique<TItemPedido>();
        l->SetIdProduto(TIdProduto{produto, QStringLiteral("F-%1").arg(produto)});
        l->SetQuantidade(qtd);
        l->SetPrecoTabela(tabela);
        l->SetPrecoUnitario(unitario);
        l->SetDataPedido(dia);
        Sessao().DAOEntidades()->ItemPedidoDeVendaDAO()->Inserir(p.IdPedido(), *l);
        p.Itens().push_back(std::move(l));
        return *p.Itens().back();
    }
    // Changes only the order in memory and fills only the code; nothing is stored here.
    void FormaPagamento(TPedidoDeVenda &p, int codigo)
    {
        auto f = std::make_unique<TFormaPagamento>();
        f->SetId(TIdFormaPagamento{codigo});
        p.SetFormaPagamento(std::move(f));
    }
    int UltEnv() { return Valor(QStringLiteral("SELECT ULT_ENV FROM PAR")).toInt(); }
    int Chamadas(const std::string &method, const std::string &path) { return FBackend.Contar(method, "/tarvondo" + path); }
    // The path goes without the /tarvondo prefix, as in Chamadas. The body becomes text at once,
    // so later changes to corpo do not reach the reply.
    void Responder(const std::string &method, const std::string &path, int status, const nlohmann::json &corpo)
    {
        FBackend.Peer().Script(method, "/tarvondo" + path, {HttpReply{status, corpo.dump(), "application/json"}});
    }

    TDateTime FAgora = Dia(12, 10, 0);
};
