#pragma once
// The order maintenance window on a stored order loaded as the main window loads it: ten discs of
// table price 100 at the condition's suggested discount (cash 7,5 %, credit 2 %), over the catalogue
// of payment forms of the finishing windows plus form 1, a cash form for every company.
#include "../finalizacao/FinalizacaoFixture.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "UPEDMANUT.h"

#include <QLineEdit>
#include <QPushButton>

class ManutencaoTest : public FinalizacaoTest {
protected:
    void SetUp() override
    {
        FinalizacaoTest::SetUp();
        FormasPagamento();
        Exec({QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (1, 'ANTECIPADO', 'ATIVO', 'SIM', 1)"),
              QStringLiteral("INSERT INTO TPPTARVONDO (ID, TPPTARVONDOVALID, TPPCODIGO, STATUS) VALUES (13, 1, 1, NULL)")});
        Sessao().ParametrosTarvondo().SetPercentualDescontoAvista(7.5);
        Sessao().ParametrosTarvondo().SetPercentualDescontoAprazo(2);
        FCasos = TPedidoDeVendaUseCases::New(Sessao(), nullptr, Relogio());
    }

    static constexpr double DescontoAvista = 7.5;
    static constexpr double DescontoAprazo = 2;
    static QString Avista() { return QStringLiteral("À vista"); }
    static QString Aprazo() { return QStringLiteral("A prazo"); }

    // aForma 0: none.
    std::unique_ptr<TPedidoDeVenda> Pedido(const QString &aCondicao, int aForma, TTipoPedido aTipo = TTipoPedido::Tarvondo)
    {
        std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado(aTipo);
        const double desconto = aCondicao == Avista() ? DescontoAvista : DescontoAprazo;
        p->SetCondicaoPagamento(aCondicao);
        p->SetPercentualDesconto(desconto);
        if (aForma > 0) FormaPagamento(*p, aForma);
        p->SetObservacao1(QStringLiteral("ENTREGAR CEDO"));
        Item(*p, 20, 10, 100, 100 - desconto, Dia(12));
        FCasos->SalvarPedido(*p);
        return FCasos->ObterPedido(p->IdPedido());
    }

    std::unique_ptr<TFPEDMANUT> Abrir(TPedidoDeVenda &aPedido)
    {
        auto f = std::make_unique<TFPEDMANUT>(nullptr, Sessao(), aPedido);
        Mostrar(*f);
        return f;
    }

    // The window modal over the order as the main window opens it, driven by aRoteiro: true on "&Salvar".
    bool Editar(TPedidoDeVenda &aPedido, std::function<void(TFPEDMANUT &)> aRoteiro)
    {
        TestUi::TModalScript script;
        script.On<TFPEDMANUT>(std::move(aRoteiro));
        return TFPEDMANUT::Editar(nullptr, Sessao(), aPedido);
    }

    // The focus into the field and the events it queued run.
    static void Entrar(QWidget *aCampo)
    {
        aCampo->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // The condition picked from its list, as a click in it does.
    static void Condicao(TFPEDMANUT &f, const QString &aCondicao)
    {
        Entrar(f.cbCondicaoDePagamento);
        const int i = f.cbCondicaoDePagamento->findText(aCondicao);
        ASSERT_GE(i, 0);
        f.cbCondicaoDePagamento->setCurrentIndex(i);
        emit f.cbCondicaoDePagamento->activated(i);
        QApplication::processEvents();
    }
    // Enters the payment-form field (which loads an empty list) and picks the form of that code.
    static void Forma(TFPEDMANUT &f, int aCodigo)
    {
        Entrar(f.ComboBoxFormasPagamento);
        const int i = f.ComboBoxFormasPagamento->findData(aCodigo);
        ASSERT_GE(i, 0) << "form " << aCodigo << " not offered";
        f.ComboBoxFormasPagamento->setCurrentIndex(i);
    }
    static void Salvar(TFPEDMANUT &f)
    {
        QTest::mouseClick(f.BotaoGravarAlteracoes, Qt::LeftButton);
        QApplication::processEvents();
    }
    static int Codigo(const TPedidoDeVenda &p) { return p.FormaPagamento() ? p.FormaPagamento()->Id().Codigo : 0; }

    IPedidoDeVendaUseCasesPtr FCasos;
};
