/*
 * Prepares a local file with customers, a payment form and products, and gives the tests short
 * ways to make orders, mark them as sent and read the list back. Orders are inserted through the
 * session of the main window, so a test starts the window first and calls Pedido afterwards. Later
 * changes of state are written straight into the PED table, behind the window's back, so a filter
 * has to be applied or the list reloaded before they are looked for on screen.
 */
#pragma once
// The main window with customers, products and a payment form in its local file, and orders made
// through the order repository.
#include "../MenuFixture.h"
#include "../../../orders/PedidoFixture.h"

#include "DBCtrlGrid.h"
#include "Tarvondo.Entidates.DAOs.h"
#include "Tarvondo.PedidoDeVenda.DAO.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class PedidosMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (345, 'OFICINA SÃO JOÃO')"),
              QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (1200, 'AUTO CENTER')"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (5, 'BOLETO')"),
              // Prices downloaded an hour before the clock's now: orders may be sent.
              QStringLiteral("INSERT INTO SINCRONISMOS (NOMETABELA, STATUS, INICIO_EM) VALUES ('Produtos', 'Sucesso', '2026-12-12 09:00:00')")});
        // Products 10, 20, ... 130 are made, and just the last is inactive. The number fills every
        // %1 of the text, so i = 13 gives 130, 'F-130', 'PECA 130' and 'INATIVO'.
        for (int i = 1; i <= 13; ++i)
            Exec({QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN, STATUS) VALUES (%1, 'F-%1', 'PECA %1', 10, '%2')")
                      .arg(i * 10)
                      .arg(i == 13 ? QStringLiteral("INATIVO") : QStringLiteral("ATIVO"))});
        FSessao.reset();
    }

    // A stored order of customer aCliente with aItens items (products 10, 20, ...); its number.
    int Pedido(int aItens = 1, TTipoPedido aTipo = TTipoPedido::Tarvondo, int aCliente = 345)
    {
        TNovoPedidoDTO dto;
        dto.TipoPedido = aTipo;
        dto.CodigoVendedor = 34;
        dto.CondicaoPagamento = QStringLiteral("À vista");
        dto.Cliente = std::make_unique<TCliente>();
        dto.Cliente->SetIdCliente(TIdCliente{aCliente});
        // Any customer other than 345 gets the second name, so only 345 and 1200 agree with the
        // rows in CLI.
        dto.Cliente->SetNomeRazao(aCliente == 345 ? QStringLiteral("OFICINA SÃO JOÃO") : QStringLiteral("AUTO CENTER"));
        dto.Sistema = QStringLiteral("App.Tarvondo 2.4.1");
        auto dao = FMenu->Sessao().DAOEntidades();
        std::unique_ptr<TPedidoDeVenda> p = dao->PedidoDeVendaDAO()->Inserir(dto);
        // Item i takes product i * 10, so up to 12 items use active products; the 13th would be
        // the inactive one and beyond that there is no product row.
        for (int i = 1; i <= aItens; ++i) {
            TItemPedido item;
            item.SetIdProduto(TIdProduto{i * 10, QStringLiteral("F-%1").arg(i * 10)});
            item.SetQuantidade(1);
            item.SetPrecoTabela(10);
            item.SetPrecoUnitario(10);
            item.SetDataPedido(Dia(12));
            dao->ItemPedidoDeVendaDAO()->Inserir(p->IdPedido(), item);
        }
        // Dated inside the list's default period (the last 30 days of the fixed clock).
        Exec({QStringLiteral("UPDATE PED SET PED_P01 = 5, PED_DAT = '2026-12-10' WHERE CONTROLE = %1").arg(p->IdPedido().Controle)});
        // The update above goes by CONTROLE, but callers get NumeroPedido, which is what the other
        // helpers and tests match with PED_NUM.
        return p->IdPedido().NumeroPedido;
    }
    // Marks the order as sent without any request to the backend. The status is overwritten too,
    // with 'Criado' unless another is given, while the finishing date is left as it was.
    void Enviado(int aNumero, int aProtocolo, int aMvs, const char *aStatus = "Criado", const char *aEnvio = "2026-12-11 10:00:00")
    {
        Exec({QStringLiteral("UPDATE PED SET PED_DATENV = '%1', PROTOCOLOENVIO = %2, MVSCONTROLE = %3, PED_STATUS = '%4' "
                             "WHERE PED_NUM = %5")
                  .arg(QLatin1String(aEnvio))
                  .arg(aProtocolo)
                  .arg(aMvs)
                  .arg(QLatin1String(aStatus))
                  .arg(aNumero)});
    }
    // click() signals even when the button is already checked, so choosing the same filter again
    // runs it again.
    void Filtro(QRadioButton *rb) { rb->click(); }
    int Chamadas(const std::string &metodo, const std::string &caminho) { return FBackend.Contar(metodo, "/tarvondo" + caminho); }
    void Responder(const std::string &metodo, const std::string &caminho, int status, const nlohmann::json &corpo)
    {
        FBackend.Peer().Script(metodo, "/tarvondo" + caminho, {HttpReply{status, corpo.dump(), "application/json"}});
    }
    // Record numbers start at 1, and no dataset gives an empty result. Reading moves the dataset's
    // current record and leaves it on the last one, so select an order again before acting on it.
    std::vector<int> NumerosDaLista(TF_MENU &m)
    {
        std::vector<int> r;
        TDataSet *ds = m.PED();
        for (int i = 1; ds && i <= ds->RecordCount(); ++i) {
            ds->SetRecNo(i);
            r.push_back(ds->FieldByName(QStringLiteral("PED_NUM")).AsInteger());
        }
        return r;
    }
};
