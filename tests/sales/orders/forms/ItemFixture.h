/*
 * Opens the order item window for a test on one stored order and drives its fields as a user
 * would. SetUp runs the base fixture first, because the order and the scripted replies need its
 * session and backend. A test then builds a product, passes it to Abrir, types with Digitar or
 * Quantidade and confirms, after which Pedi reads back what reached the PEDI table. FPedido is the
 * order handed to each window opened here, so items added in one window are still there for the
 * next. The derived fixture adds the settings and replies that make the reservation box appear.
 */
#pragma once
// The order item window on a stored order of customer 345 (7,5 % off, cash), the backend answering
// no stock and no reservations unless told otherwise.
#include "FormsFixture.h"
#include "EditVyr.h"
#include "Tarvondo.Pedido.Model.h"
#include "UPEDITENS.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

// Tests that need another kind of order replace FPedido before calling Abrir, since the window is
// given the order that FPedido holds at that moment.
class PedidoItemFormTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        FPedido = NovoPedidoGravado();
        Responder("GET", "/consultaSaldoEstoque/consultar", 200, nlohmann::json::array());
        Responder("GET", "/reservaProduto/consultar", 200, nlohmann::json::array());
    }

    // The default price of 100 keeps the sums easy: the order's 7,5 % leaves 92,50. A package of 0
    // stands for a product without a package rule.
    static TProduto Produto(int aCodigo = 10, double aPacote = 0, double aTabela = 100)
    {
        TProduto p;
        p.SetIdProduto(TIdProduto{aCodigo, QStringLiteral("F-%1").arg(aCodigo)});
        p.SetDescricao(QStringLiteral("PASTILHA"));
        p.SetUnidade(QStringLiteral("PC"));
        p.SetQtdePacote(aPacote);
        p.SetPrecoTabela(aTabela);
        return p;
    }
    // The item to change is handed over before the window is shown, so whatever runs on showing
    // already finds it. A failed wait in Mostrar returns from Mostrar alone, so a window still
    // comes back.
    std::unique_ptr<TFormPedidoItem> Abrir(TProduto &aProduto, TItemPedido *aItem = nullptr)
    {
        auto f = std::make_unique<TFormPedidoItem>(nullptr, aProduto, *FPedido, Sessao());
        if (aItem) f->AlterarItem(*aItem);
        Mostrar(*f);
        return f;
    }
    // Selecting everything first makes the typed keys replace the old text. The focus stays in the
    // field, so nothing tied to leaving it has run when this returns.
    static void Digitar(TEditVyr *aCampo, const QString &aTexto)
    {
        aCampo->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        aCampo->selectAll();
        QTest::keyClicks(aCampo, aTexto);
    }
    // Types the quantity and leaves it for the price.
    static void Quantidade(TFormPedidoItem &f, const QString &aTexto)
    {
        Digitar(f.EditQUANTIDADE, aTexto);
        Sair(f.EditVLRUNITARIO);
    }
    // Thousands dots go before the conversion, so "1.900,00" is read as 1900. This overload hides
    // the base class's query of the same name, hence the qualified FormsTest::Valor calls.
    static double Valor(TEditVyr *aCampo) { return Rtl::StrToFloat(QString(aCampo->Text()).remove(QLatin1Char('.'))); }
    // Filters by order only, so the answer is clear just while the order has a single item row.
    QString Pedi(const char *aColuna)
    {
        return FormsTest::Valor(QStringLiteral("SELECT %1 FROM PEDI WHERE PEDCONTROLE = %2")
                                    .arg(QString::fromLatin1(aColuna))
                                    .arg(FPedido->IdPedido().Controle));
    }
    void SemConsultaOnline() { Sessao().ParametrosTarvondo().SetDesativar_Consulta_Online(QStringLiteral("SIM")); }

    std::unique_ptr<TPedidoDeVenda> FPedido;
};

// A product of package 4 whose stock (8) is at the limit that offers a reservation (2 packages).
class ReservaItemTest : public PedidoItemFormTest {
protected:
    void SetUp() override
    {
        PedidoItemFormTest::SetUp();
        // With packages of 4, a limit of 2 packages is 8 pieces, exactly the stock answered below.
        Sessao().ParametrosTarvondo().SetSaldoEstoqueHabilitarReserva(2);
        Responder("GET", "/consultaSaldoEstoque/consultar", 200, nlohmann::json::array({{{"estoquedisponivel", 8}}}));
    }
    static QByteArray Reservas(const std::vector<std::vector<QVariant>> &aLinhas)
    {
        return Fluxo({{QStringLiteral("CONTROLE"), TFieldType::ftInteger},
                      {QStringLiteral("VENCODIGO"), TFieldType::ftInteger},
                      {QStringLiteral("CADCODIGO"), TFieldType::ftInteger},
                      {QStringLiteral("PROCODIGO"), TFieldType::ftInteger},
                      {QStringLiteral("PROECONTROLE"), TFieldType::ftInteger},
                      {QStringLiteral("QTDERESERVADA"), TFieldType::ftFloat},
                      {QStringLiteral("DATA"), TFieldType::ftDate},
                      {QStringLiteral("TIPO"), TFieldType::ftString},
                      {QStringLiteral("STATUS"), TFieldType::ftString}},
                     aLinhas);
    }
    // Scripts the reply before the window opens, then asks for 8 pieces, ticks the box and
    // confirms. The outcome is kept in FAceito because the window is gone when this returns.
    void Reservar(const HttpReply &aResposta)
    {
        FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/reservar", {aResposta});
        TProduto produto = Produto(10, 4);
        auto f = Abrir(produto);
        ASSERT_TRUE(f->CheckBoxReservarProduto->isVisible());
        Quantidade(*f, QStringLiteral("8"));
        f->CheckBoxReservarProduto->setChecked(true);
        f->BOTAOCONFIRMA->click();
        FAceito = f->result() == QDialog::Accepted;
    }
    bool FAceito = false;
};
