/*
 * Gives each test of returns a local database, a session user and a loopback backend that agree on
 * the same seller, customer and products. A test usually takes a stored return from NovaGravada,
 * adds lines with Linha, scripts the authorisation route with Responder and then sends. Elemento
 * and Resposta build the reply body from the inside out, and Json wraps it as an HTTP reply.
 * Envios counts the posts that reached the route. SetUp has to run first, since the helpers use
 * the session and the rows it prepares.
 */
#pragma once
// A session on a fresh local file with one customer, a seller logged in (code 5) known to the loopback
// backend, and returns made through the repository.
#include "../session/SessaoFixture.h"
#include "ApoioPedidos.h"
#include "Tarvondo.Devolucao.DAO.h"
#include "Tarvondo.Entidates.DAOs.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>


class DevolucaoTest : public SessaoTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the lines below already use the session and FBackend.
        SessaoTest::SetUp();
        CriarBanco();
        Sessao().RepositorioLocal()->StartTx();
        // Customer 345 is the one Dto() names, and the product texts follow the pattern Linha
        // builds from the code, such as F-10 and PRODUTO 10.
        Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (345, 'OFICINA SÃO JOÃO')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (10, 'F-10', 'PRODUTO 10', 33.33)"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (20, 'F-20', 'PRODUTO 20', 100)"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (30, 'F-30', 'PRODUTO 30', 50)")});
        Sessao().RepositorioLocal()->CommitTX();
        // The session user is filled in directly, without a login. Code 5 is what the request
        // later carries as vendedorCodigo.
        TUsuario &u = Sessao().Usuario();
        u.SetCodigoVendedor(5);
        u.SetTipo(TTipoUsuario::Vendedor);
        u.SetEmail(QStringLiteral("ana@loja.com.br"));
        FBackend.AddUsuario(BackendPeer::Vendedor());
    }

    static TNovaDevolucaoDTO Dto()
    {
        TNovaDevolucaoDTO dto;
        dto.Tipo = TRmaTipoDevolucao::DevolucaoNormal;
        dto.RegimeCliente = TRmaRegimeCliente::RegimeNormal;
        dto.Cliente = std::make_shared<TCliente>();
        dto.Cliente->SetIdCliente(TIdCliente{345});
        dto.Cliente->SetNomeRazao(QStringLiteral("OFICINA SÃO JOÃO"));
        dto.Sistema = QStringLiteral("App.Tarvondo 2.4.1");
        return dto;
    }
    // A stored return of customer 345 without lines, loaded back as the returns tab loads it.
    std::unique_ptr<TDevolucao> NovaGravada()
    {
        IDevolucaoDAOPtr dao = Sessao().DAOEntidades()->DevolucaoDAO();
        return dao->ObterPorControle(dao->Inserir(Dto())->Controle());
    }
    // Stores a line and appends it to the return.
    TItemDevolucao &Linha(TDevolucao &d, int produto, int qtde)
    {
        auto l = std::make_unique<TItemDevolucao>();
        l->SetProCodigo(produto);
        l->SetProCodigoFab(QStringLiteral("F-%1").arg(produto));
        l->SetDescricao(QStringLiteral("PRODUTO %1").arg(produto));
        l->SetUnidade(QStringLiteral("PC"));
        l->SetQtde(qtde);
        // The line is stored under the return's Controle, so the return itself must have been
        // stored before. This comes ahead of the move, which empties l.
        Sessao().DAOEntidades()->ItemDevolucaoDAO()->Inserir(d.Controle(), *l);
        d.Itens().push_back(std::move(l));
        // The reference is to the line object and not to its slot in the list, so it stays valid
        // when further lines are appended.
        return *d.Itens().back();
    }
    // Several replies are used up in order, one for each post, which lets a test answer 401 first
    // and 200 next.
    void Responder(const std::vector<HttpReply> &respostas)
    {
        FBackend.Peer().Script("POST", "/tarvondo/rma/autorizacao", respostas);
    }
    static HttpReply Json(const nlohmann::json &corpo, int status = 200) { return {status, corpo.dump(), "application/json", {}}; }
    int Envios() { return FBackend.Contar("POST", "/tarvondo/rma/autorizacao"); }
    int Linhas(const QString &tabela) { return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toInt(); }

    // A reply element for one product with the given details.
    static nlohmann::json Elemento(int produto, nlohmann::json detalhes)
    {
        return {{"produtoCodigoInterno", produto}, {"quantidadeAutorizada", 1}, {"detalheItemAutorizacao", std::move(detalhes)}};
    }
    static nlohmann::json Resposta(nlohmann::json elementos) { return {{"itensAutorizacao", std::move(elementos)}}; }
};
