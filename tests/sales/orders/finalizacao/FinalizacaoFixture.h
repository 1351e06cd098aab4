#pragma once
// The windows around sending an order on a local file and the loopback backend: messages answered and
// recorded by a script, a small catalogue of payment forms with their value ranges, and orders of a
// given value made in memory or stored.
#include "../PedidoFixture.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "Tarvondo.PedidoDeVenda.FormaPagtoPermitidas.h"
#include "UiTest.h"
#include "Ui.Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <optional>

class FinalizacaoTest : public PedidoTest {
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        FMensagens = std::make_shared<Ui::TScriptedMessageService>();
        FEscopo = std::make_unique<Ui::TScopedMessageService>(FMensagens);
        Sessao().Usuario().SetCodigoCadastro(77);
    }
    void TearDown() override
    {
        QApplication::processEvents();  // failures shown later land in this test's service
        FEscopo.reset();
        PedidoTest::TearDown();
    }

    // Payment forms: 7 and 9 on credit only, 11 in four instalments, 12 and 13 with the cash discount
    // in one instalment (QTDEPARCELAS 0 and NULL), 14 inactive, 15 only in an inactive range, 16 only
    // through an inactive link, 17 only in another company's range, 18 retail, 19 in this company's
    // own range, 20 for customer users. Ranges from 0 to 5.000,00, minimum instalment 250.
    void FormasPagamento()
    {
        Sessao().RepositorioLocal()->StartTx();
        Exec({QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (7, 'CARTAO', 'ATIVO', 'NAO', 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (9, 'CHEQUE', 'ATIVO', NULL, 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (11, 'BOLETO 4X', 'ATIVO', NULL, 4)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (12, 'PIX', 'ATIVO', 'SIM', 0)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (13, 'DINHEIRO', 'ATIVO', 'SIM', NULL)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (14, 'DEPOSITO', 'INATIVO', 'SIM', 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (15, 'VALE', 'ATIVO', 'SIM', 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (16, 'TED', 'ATIVO', 'SIM', 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (17, 'DOC', 'ATIVO', 'SIM', 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (18, 'CREDIARIO', 'ATIVO', 'SIM', 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (19, 'CONVENIO', 'ATIVO', 'SIM', 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (20, 'CARTEIRA', 'ATIVO', 'SIM', 1)"),
              Faixa(1, QStringLiteral("NULL"), QStringLiteral("'ATACADO'"), QStringLiteral("'AMBOS'"), QStringLiteral("NULL")),
              Faixa(2, QStringLiteral("999"), QStringLiteral("'ATACADO'"), QStringLiteral("'AMBOS'"), QStringLiteral("NULL")),
              Faixa(3, QStringLiteral("0"), QStringLiteral("'ATACADO'"), QStringLiteral("'AMBOS'"), QStringLiteral("'INATIVO'")),
              Faixa(4, QStringLiteral("NULL"), QStringLiteral("'VAREJO'"), QStringLiteral("'AMBOS'"), QStringLiteral("NULL")),
              Faixa(5, QStringLiteral("77"), QStringLiteral("'ATACADO'"), QStringLiteral("'REPRESENTANTE'"), QStringLiteral("'ATIVO'")),
              Faixa(6, QStringLiteral("0"), QStringLiteral("'ATACADO'"), QStringLiteral("'CLIENTE'"), QStringLiteral("NULL"))});
        const std::vector<std::tuple<int, int, int, const char *>> ligacoes = {
            {1, 1, 7, "ATIVO"}, {2, 1, 9, nullptr}, {3, 1, 11, nullptr}, {4, 1, 12, nullptr}, {5, 1, 13, nullptr},
            {6, 1, 14, nullptr}, {7, 3, 15, nullptr}, {8, 1, 16, "INATIVO"}, {9, 2, 17, nullptr}, {10, 4, 18, nullptr},
            {11, 5, 19, nullptr}, {12, 6, 20, nullptr}};
        for (const auto &[id, faixa, tpp, status] : ligacoes)
            Exec({QStringLiteral("INSERT INTO TPPTARVONDO (ID, TPPTARVONDOVALID, TPPCODIGO, STATUS) VALUES (%1, %2, %3, %4)")
                      .arg(id).arg(faixa).arg(tpp)
                      .arg(status ? QStringLiteral("'%1'").arg(QString::fromLatin1(status)) : QStringLiteral("NULL"))});
        Sessao().RepositorioLocal()->CommitTX();
    }
    static QString Faixa(int id, const QString &cad, const QString &tipo, const QString &para, const QString &status)
    {
        return QStringLiteral("INSERT INTO TPPTARVONDOVAL (ID, CADCODIGO, VLRINICIAL, VLRFINAL, VLRMINPARCELA, TIPOOPE, APLICARPARA, STATUS) "
                              "VALUES (%1, %2, 0, 5000, 250, %3, %4, %5)").arg(id).arg(cad, tipo, para, status);
    }
    void MinimoParcela(const QString &valor)
    {
        Exec({QStringLiteral("UPDATE TPPTARVONDOVAL SET VLRMINPARCELA = %1 WHERE ID = 1").arg(valor)});
    }

    // An order in memory of customer 345 worth aValor in one line of product 20, without discount.
    static std::unique_ptr<TPedidoDeVenda> PedidoDeValor(double aValor, TTipoPedido aTipo = TTipoPedido::Tarvondo,
                                                         const QString &aCondicao = QStringLiteral("A prazo"))
    {
        auto p = std::make_unique<TPedidoDeVenda>();
        p->SetTipoPedido(aTipo);
        p->SetCondicaoPagamento(aCondicao);
        p->SetCliente(Cliente());
        if (aValor > 0) {
            auto l = std::make_unique<TItemPedido>();
            l->SetIdProduto(TIdProduto{20, QStringLiteral("F-20")});
            l->SetQuantidade(1);
            l->SetPrecoTabela(aValor);
            l->SetPrecoUnitario(aValor);
            p->Itens().push_back(std::move(l));
        }
        return p;
    }

    // The codes of the payment forms allowed for the order, sorted; the list handed in is not empty, so
    // that what it held before must go.
    std::vector<int> Permitidas(const TPedidoDeVenda &p, std::optional<QString> condicao = std::nullopt)
    {
        TFormasPagamentoLista lista{{QStringLiteral("ANTIGA"), 99}};
        TFormasPagamentoPermitidas(Sessao(), p, std::move(condicao)).FormasPagamentoToStringList(lista);
        std::vector<int> r;
        for (const auto &f : lista) r.push_back(f.Codigo);
        std::sort(r.begin(), r.end());
        return r;
    }

    // The codes a combo box offers, in order.
    static std::vector<int> Codigos(const QComboBox &c)
    {
        std::vector<int> r;
        for (int i = 0; i < c.count(); ++i) r.push_back(c.itemData(i).toInt());
        return r;
    }
    // The texts of the messages shown since the last call, with their captions.
    std::vector<std::string> Mensagens()
    {
        QApplication::processEvents();
        std::vector<std::string> r;
        for (const Ui::TMessage &m : FMensagens->Shown()) r.push_back(S(m.Text));
        FMensagens->Clear();
        return r;
    }
    std::vector<std::string> Titulos()
    {
        std::vector<std::string> r;
        for (const Ui::TMessage &m : FMensagens->Shown()) r.push_back(S(m.Caption));
        return r;
    }

    // Shows the window active, so that the focus moves as a user moves it.
    static void Mostrar(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QApplication::processEvents();
    }

    std::shared_ptr<Ui::TScriptedMessageService> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FEscopo;
};
