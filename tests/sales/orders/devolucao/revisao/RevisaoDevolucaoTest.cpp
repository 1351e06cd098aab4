// The returns tab as a user meets it: its numbers, action images and authorisation status shown whole.
#include "../DevolucaoTelaFixture.h"

#include "DBCtrlGrid.h"
#include "DBGridVyr.h"
#include "Enum.h"
#include "ComboBoxVyr.h"
#include "EditVyr.h"
#include "Tarvondo.ItemDevolucao.View.h"
#include "Tarvondo.TipoDevolucao.View.h"
#include "Tarvondo.Produto.DAO.h"
#include "Tarvondo.Produto.Model.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using RevisaoDevolucaoTest = DevolucaoTelaTest;

namespace {
// The first row of the label's picture that holds ink (its top left corner is background).
int TopoDoTexto(QLabel *aRotulo)
{
    // The label is drawn as it appears in its window, so rows are counted from the label's own top
    // edge and not from the panel's.
    const QImage img = aRotulo->grab().toImage();
    const QColor fundo = img.pixelColor(0, 0);
    // Rows are scanned from the top down, so the first pixel that differs from the corner gives
    // the highest point of the text.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != fundo) return y;
    // A picture of one colour gives -1; callers check for a result of at least 0 so that a blank
    // label can't pass as aligned.
    return -1;
}
}  // namespace

TEST_F(RevisaoDevolucaoTest, NumbersStandOnTheRowOfTheirNeighboursAndTheActionImagesShowWhole)
{
    // The return and its line of 1234 units are stored before the tab is opened, so both grids
    // have a first row to measure.
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 1234);
    Aberto();
    struct Caso {
        TDBCtrlGrid *Grade;
        const char *Numero;
        const char *Vizinho;
    };
    const Caso casos[] = {{Frame().DBCtrlGridDevolucao, "CONTROLE", "TIPODEVOLUCAO"}, {Frame().DBCtrlGridItens, "QTDE", "PROCODIGO"}};
    // An ASSERT that fails inside the lambda returns from the lambda alone, not from the test
    // body.
    for (const Caso &c : casos) TestLinha::Rodar(c.Numero, [&] {
        QWidget *painel = c.Grade->Painel(0);
        auto *numero = painel->findChild<QLabel *>(QString::fromLatin1(c.Numero));
        auto *vizinho = painel->findChild<QLabel *>(QString::fromLatin1(c.Vizinho));
        ASSERT_TRUE(numero && vizinho);
        // An empty label would draw no ink and leave nothing to compare.
        ASSERT_FALSE(numero->text().isEmpty());
        ASSERT_FALSE(vizinho->text().isEmpty());
        EXPECT_TRUE(numero->alignment() & Qt::AlignRight);
        // Equal box tops come first: the ink rows compared below are relative to each label, so
        // they mean the same height when both boxes start together.
        EXPECT_EQ(numero->geometry().top(), vizinho->geometry().top());
        const int topo = TopoDoTexto(numero);
        ASSERT_GE(topo, 0);
        EXPECT_NEAR(topo, TopoDoTexto(vizinho), 1);
    });
    QWidget *painel = Frame().DBCtrlGridDevolucao->Painel(0);
    for (const char *nome : {"ImageEnviarDevolucao", "ImageAtualizarDevolucao"}) TestLinha::Rodar(nome, [&] {
        QToolButton *b = Imagem(0, nome);
        ASSERT_NE(b, nullptr);
        // The button's corner is mapped into panel coordinates, because its own position is
        // relative to its direct parent. QRect counts the last pixel inside, so in a panel 300
        // wide the right edge may be 299 at most.
        const QRect r(b->mapTo(painel, QPoint(0, 0)), b->size());
        EXPECT_TRUE(painel->rect().contains(r)) << r.right() << " > " << painel->width();
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->width());
    });
}

TEST_F(RevisaoDevolucaoTest, TheAuthorisationStatusShowsWholeInTheCurrentRowsBold)
{
    TDBGridVyr *grade = Frame().DBGridItensAut;
    TCheckColumn *c = grade->ColumnByFieldName(QStringLiteral("STATUS_AUTORIZACAO"));
    ASSERT_NE(c, nullptr);
    // The grid's font is copied and made bold, since bold text is wider and a label that fits in
    // the plain font could still be cut in the current row.
    QFont negrito = grade->font();
    negrito.setBold(true);
    // The labels come from the enum's own table, so one added there is measured too. A column 100
    // wide leaves 96 for the text.
    for (const QString &rotulo : EnumTypeInfo<TRmaStatusAutorizacao>().StartupLabels) TestLinha::Rodar(rotulo.toStdString(), [&] {
        // The cell's text runs 2 pixels in from either edge.
        EXPECT_LE(QFontMetrics(negrito).horizontalAdvance(rotulo), c->Width() - 4);
    });
}

TEST_F(RevisaoDevolucaoTest, EnterOnAFocusedButtonOfTheReturnWindowsPressesIt)
{
    // Item window: quantity, Enter to the confirming button, Enter on it adds the line and closes.
    std::unique_ptr<TDevolucao> d = NovaGravada();
    std::unique_ptr<TProduto> produto = Sessao().DAOEntidades()->ProdutoDAO()->ObterPorCodigo(10);
    {
        // The window takes the return and the product by reference, so both are declared outside
        // this block and outlive it.
        TFormItemDevolucao f(nullptr, Sessao(), *d, *produto);
        TestUi::TModalScript script;
        // The handler is registered before ShowModal, which blocks until the window closes.
        script.On<TFormItemDevolucao>([](TFormItemDevolucao &w) {
            ASSERT_TRUE(TestUi::WaitFor([&] { return w.EditQUANTIDADE->hasFocus(); }));
            QTest::keyClicks(w.EditQUANTIDADE, QStringLiteral("7"));
            QTest::keyClick(w.EditQUANTIDADE, Qt::Key_Return);
            ASSERT_TRUE(TestUi::WaitFor([&] { return w.BOTAOCONFIRMA->hasFocus(); }));
            QTest::keyClick(w.BOTAOCONFIRMA, Qt::Key_Return);
            // If Enter did not close the window, rejecting it ends the modal loop, and the test
            // fails on the result instead of hanging.
            if (w.isVisible()) w.reject();
        });
        EXPECT_EQ(Ui::ShowModal(f), QDialog::Accepted);
    }
    // Comparing the whole column also proves that a single line was stored: a second one would
    // make the list longer.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT QTDE FROM CSDI")), std::vector<QString>{QStringLiteral("7")});

    // Kind window: a regime chosen, Enter on the focused kind chooses that kind.
    auto &p = Sessao().ParametrosTarvondo();
    // Both parameters are set before either window is built; the handler then requires the button
    // under test to be visible.
    p.SetLiberar_Garantia_Representante(QStringLiteral("SIM"));
    p.SetLiberar_Devolucao_Representante(QStringLiteral("SIM"));
    TCliente cliente;
    cliente.SetNomeRazao(QStringLiteral("OFICINA SÃO JOÃO"));
    const struct {
        const char *Botao;
        TRmaTipoDevolucao Tipo;
    } casos[] = {{"BotaoGarantiaUsada", TRmaTipoDevolucao::DevolucaoGarantia}, {"BotaoDevolucaoNormal", TRmaTipoDevolucao::DevolucaoNormal}};
    for (const auto &c : casos) TestLinha::Rodar(c.Botao, [&] {
        TFormTipoDevolucao f(nullptr, Sessao());
        f.SetCliente(&cliente);
        TestUi::TModalScript script;
        script.On<TFormTipoDevolucao>([&](TFormTipoDevolucao &w) {
            w.ComboBoxRegime->setCurrentIndex(2);
            auto *b = w.findChild<QPushButton *>(QString::fromLatin1(c.Botao));
            ASSERT_TRUE(b && b->isVisible());
            b->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(TestUi::WaitFor([&] { return b->hasFocus(); }));
            QTest::keyClick(b, Qt::Key_Return);
            if (w.isVisible()) w.reject();
        });
        EXPECT_EQ(Ui::ShowModal(f), QDialog::Accepted);
        // Accepted alone would also be the result if Enter had pressed another kind's button, so
        // the chosen kind is compared as well.
        EXPECT_EQ(f.TipoDevolucao(), c.Tipo);
    });
}

TEST_F(RevisaoDevolucaoTest, TheItemWindowsProductValuesStandOnTheLineOfTheirCaptions)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    std::unique_ptr<TProduto> produto = Sessao().DAOEntidades()->ProdutoDAO()->ObterPorCodigo(10);
    TFormItemDevolucao f(nullptr, Sessao(), *d, *produto);
    // Shown without a modal loop, as no input is needed; positions are read once the window is
    // visible.
    f.show();
    ASSERT_TRUE(TestUi::WaitFor([&] { return f.isVisible(); }));
    const std::pair<const char *, QLabel *> casos[] = {
        {"LabelCodigo", f.WLABELPRODUTOCODIGO}, {"LabelDescricao", f.WLABELPRODUTODESCRICAO}, {"LabelMarca", f.WLABELPRODUTOMARCA}};
    for (const auto &[nome, valor] : casos) TestLinha::Rodar(nome, [&] {
        auto *titulo = f.findChild<QLabel *>(QString::fromLatin1(nome));
        ASSERT_NE(titulo, nullptr);
        ASSERT_FALSE(valor->text().isEmpty());
        // Each ink row is relative to its own label, so the label's y is added before comparing. A
        // caption at y 20 with ink at row 4 matches a value at y 18 with ink at row 6: both stand
        // at 24.
        const int topoTitulo = TopoDoTexto(titulo), topoValor = TopoDoTexto(valor);
        ASSERT_GE(topoTitulo, 0);
        ASSERT_GE(topoValor, 0);
        // Capitals of one size: their tops on one line of the window.
        EXPECT_NEAR(titulo->y() + topoTitulo, valor->y() + topoValor, 1);
    });
}

TEST_F(RevisaoDevolucaoTest, AValueWiderThanItsPlaceEndsInAnEllipsisAndShowsWholeAsTheHint)
{
    const QString nome = QStringLiteral("AUTO MECANICA E COMERCIO DE PECAS SAO JOAO DA BOA VISTA LTDA");
    // This has 64 characters; the 60 that are stored and expected end in "VEICULOS L".
    const QString descricao = QStringLiteral("PASTILHA DE FREIO DIANTEIRA CERAMICA PREMIUM PARA VEICULOS LEVES");
    const QString fabricante = QStringLiteral("WWWWWWWWWW0123456789");
    // A line shows its product's own code and description.
    Exec({QStringLiteral("UPDATE CLI SET NOMERAZAO = '%1'").arg(nome),
          QStringLiteral("UPDATE PRO SET PRO_DES = '%1', PRO_FAB = '%2' WHERE CODIGO = 10").arg(descricao.left(60), fabricante)});
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 1);
    Aberto();
    const struct {
        TDBCtrlGrid *Grade;
        const char *Campo;
        QString Texto;
    } casos[] = {{Frame().DBCtrlGridDevolucao, "NOMERAZAO", nome},
                 {Frame().DBCtrlGridItens, "DESCRICAO", descricao.left(60)},
                 {Frame().DBCtrlGridItens, "PROCODIGOFAB", fabricante},
                 {Frame().DBCtrlGridItens, "PROCODIGO", QStringLiteral("10")}};
    // The expected branch is chosen by measuring, so the test holds whichever fonts and widths are
    // in use.
    for (const auto &c : casos) TestLinha::Rodar(c.Campo, [&] {
        auto *valor = c.Grade->Painel(0)->findChild<QLabel *>(QString::fromLatin1(c.Campo));
        ASSERT_NE(valor, nullptr);
        const QFontMetrics m(valor->font());
        // Whatever is shown, whole or shortened, must fit inside the label's contents.
        EXPECT_LE(m.horizontalAdvance(valor->text()), valor->contentsRect().width());
        // A text that fits must be unchanged and carry no hint.
        if (m.horizontalAdvance(c.Texto) <= valor->contentsRect().width()) {
            EXPECT_EQ(valor->text(), c.Texto);
            EXPECT_EQ(valor->toolTip(), QString());
            return;
        }
        // The ellipsis is one character, so chopping one leaves the kept part, which must be the
        // beginning of the full text: "AUTO MEC…" gives "AUTO MEC".
        EXPECT_TRUE(valor->text().endsWith(QChar(0x2026))) << valor->text().toStdString();
        EXPECT_TRUE(c.Texto.startsWith(valor->text().chopped(1)));
        EXPECT_EQ(valor->toolTip(), c.Texto);
    });
}
