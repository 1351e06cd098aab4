// The product reservation window, offscreen, on a local file and the loopback backend.
#include "../FormsFixture.h"
#include "DBGridVyr.h"
#include "CaixasReais.h"
#include "Tarvondo.ReservaProdutos.View.h"
#include "LinhaTest.h"
#include "TelaTeste.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <algorithm>

// Writes reservations straight into REP and opens the window on them. The list is read as the
// window opens, so a test inserts its rows before Abrir(), or opens again to see later ones.
class ReservaProdutoFormTest : public FormsTest {
protected:
    void Reserva(int aControle, int aCliente, int aProduto, const char *aTipo, const char *aStatus = "RESERVADO")
    {
        // Salesman 5, quantity 2 and the date are the same for every row; tests vary only what the
        // list filters, sorts or colours by. The two texts go into one arg() call, so a percent
        // sign in the first could not be taken for a place marker.
        Exec({QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, DATA, TIPO, STATUS) "
                             "VALUES (%1, 5, %2, %3, 0, 2, '2026-12-12', '%4', '%5')")
                  .arg(aControle).arg(aCliente).arg(aProduto).arg(QString::fromLatin1(aTipo), QString::fromLatin1(aStatus))});
    }
    std::unique_ptr<TFormReservaProduto> Abrir()
    {
        auto f = std::make_unique<TFormReservaProduto>(nullptr, Sessao());
        Mostrar(*f);
        return f;
    }
    // Makes a row current and lets pending events run, so that the record and the release button
    // are read after the move.
    static void Linha(TFormReservaProduto &f, int aLinha)
    {
        f.DBGridRep->setCurrentIndex(f.DBGridRep->model()->index(aLinha, 0));
        QApplication::processEvents();
    }
    static QString Campo(TFormReservaProduto &f, const char *aCampo)
    {
        // Reads the dataset's current record, not a given grid row: call Linha() first unless the
        // row wanted is already current.
        return f.DBGridRep->DataSet()->FieldByName(QString::fromLatin1(aCampo)).AsString();
    }
    // Asks the table rather than the grid, so it still answers for a reservation that has left the
    // list.
    QString Status(int aControle) { return Valor(QStringLiteral("SELECT STATUS FROM REP WHERE CONTROLE = %1").arg(aControle)); }
};

TEST_F(ReservaProdutoFormTest, TitleAndRowsListed)
{
    auto f = Abrir();
    EXPECT_EQ(f->LabelPedidos->text(), QStringLiteral("Minhas Reservas / Encomendas"));
    EXPECT_EQ(f->DBGridRep->model()->rowCount(), 0);
    // With no row there is no current reservation to release.
    EXPECT_FALSE(f->BOTAOBAIXAR->isEnabled());

    Reserva(81, 345, 10, "EXTERNO");
    Reserva(82, 345, 99, "EXTERNO");              // the product is gone
    Reserva(83, 999, 10, "EXTERNO");              // the customer is gone
    Reserva(84, 345, 20, "EXTERNO", "BAIXADO");  // released already
    f = Abrir();
    // The title follows the number of rows listed: singular for exactly one, plural for none, as
    // above.
    EXPECT_EQ(f->LabelPedidos->text(), QStringLiteral("Minha Reserva / Encomenda"));
    ASSERT_EQ(f->DBGridRep->model()->rowCount(), 1);
    EXPECT_EQ(Campo(*f, "CONTROLE"), QStringLiteral("81"));
    // REP holds only the codes 345 and 10. The name and the factory code are looked up through
    // them, which is why a row whose customer or product is gone can't be listed.
    EXPECT_EQ(Campo(*f, "NOMERAZAO"), QStringLiteral("OFICINA SÃO JOÃO"));
    EXPECT_EQ(Campo(*f, "PRO_FAB"), QStringLiteral("F-10"));
}

TEST_F(ReservaProdutoFormTest, ReleaseOnlyForExternalRowsWhichTakeTheirColours)
{
    // Customer 346 is listed before 345, so the order is by name and not by code. Within 345,
    // product 10 comes before 20, which gives the rows 91, 92, 93.
    Reserva(91, 346, 10, "ENCOMENDA");
    Reserva(92, 345, 10, "INTERNO");
    Reserva(93, 345, 20, "EXTERNO");
    auto f = Abrir();
    ASSERT_EQ(f->DBGridRep->model()->rowCount(), 3);
    // By customer, then product: AUTO CENTER first.
    const struct {
        const char *Tipo;
        bool Baixa;
        QColor Cor;
    } casos[] = {{"ENCOMENDA", false, QColor(255, 128, 0)}, {"INTERNO", false, QColor(120, 188, 188)}, {"EXTERNO", true, QColor(0, 128, 255)}};
    for (int i = 0; i < 3; ++i) TestLinha::Rodar(casos[i].Tipo, [&] {
        Linha(*f, i);
        EXPECT_EQ(Campo(*f, "TIPO"), QString::fromLatin1(casos[i].Tipo));
        EXPECT_EQ(f->BOTAOBAIXAR->isEnabled(), casos[i].Baixa);
    });
    // No current row and the focus outside the grid, so that no selection or focus drawing lies
    // over the colours measured below.
    f->DBGridRep->setCurrentIndex(QModelIndex());
    f->BOTAOCANCELA->setFocus();
    TDBGridVyr &g = *f->DBGridRep;
    for (int i = 0; i < 3; ++i) TestLinha::Rodar(casos[i].Tipo, [&] {
        // The pixel is taken two in from the top right corner of the customer's cell, off the grid
        // line and away from where a left-aligned name begins.
        const QRect r = g.visualRect(g.model()->index(i, g.SectionOf(g.ColumnByFieldName(QStringLiteral("NOMERAZAO")))));
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*g.viewport(), QPoint(r.right() - 2, r.top() + 2)), casos[i].Cor, 2));
    });
    // The kind is centred in its column: as much of the row's colour left of the text as right of it.
    const QImage imagem = g.viewport()->grab().toImage();
    const QRect r = g.visualRect(g.model()->index(0, g.SectionOf(g.ColumnByFieldName(QStringLiteral("TIPO")))));
    // The bounds start crossed over, left at the far right and right at the far left. If no pixel
    // differs from the background they stay crossed, and the ASSERT_LT below reports an empty
    // cell.
    int esquerda = r.right(), direita = r.left();
    // The cell's outer pixels are left out, since a grid line would be taken for text. The
    // tolerance of 40 passes over faint smoothed edges of the letters.
    for (int x = r.left() + 1; x < r.right(); ++x)
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            if (!TestUi::SameColor(imagem.pixelColor(x, y), casos[0].Cor, 40)) {
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
            }
    ASSERT_LT(esquerda, direita) << "no text in the cell";
    // With a cell from 100 to 180 and text from 121 to 160, the margins are 21 and 20. Three
    // pixels of difference allow for rounding and the shape of the letters.
    EXPECT_NEAR(esquerda - r.left(), r.right() - direita, 3);
}

TEST_F(ReservaProdutoFormTest, ATitleClickSortsTheList)
{
    Reserva(91, 346, 10, "ENCOMENDA");
    Reserva(92, 345, 10, "INTERNO");
    Reserva(93, 345, 20, "EXTERNO");
    auto f = Abrir();
    TDBGridVyr &g = *f->DBGridRep;
    QHeaderView *titulos = g.horizontalHeader();
    const int secao = g.SectionOf(g.ColumnByFieldName(QStringLiteral("TIPO")));
    // The position is in the header's viewport coordinates, hence the click goes to its viewport.
    // The middle of the section keeps clear of the edges, where a press would resize the column.
    const QPoint meio(titulos->sectionViewportPosition(secao) + titulos->sectionSize(secao) / 2, titulos->height() / 2);
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, meio);
    QStringList tipos;
    for (int i = 0; i < 3; ++i) tipos << g.model()->index(i, secao).data().toString();
    // Before the click the order was ENCOMENDA, INTERNO, EXTERNO, so this result can only come
    // from sorting by kind.
    EXPECT_EQ(tipos, (QStringList{"ENCOMENDA", "EXTERNO", "INTERNO"}));
    // Row 1 was INTERNO, with release disabled, before the sort and is EXTERNO now: the button has
    // to follow the record, not the old position.
    Linha(*f, 1);
    EXPECT_TRUE(f->BOTAOBAIXAR->isEnabled());
}

TEST_F(ReservaProdutoFormTest, ReleasingAnExternalReservation)
{
    Reserva(93, 345, 20, "EXTERNO");
    // Scripted ahead of the idle cases too, so a call sent there by mistake would be answered and
    // show up in the count below.
    FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/baixar", {HttpReply{200, "{}", "application/json"}});

    // Offline, or for a customer user, the button only reloads.
    const struct {
        bool Online;
        TTipoUsuario Usuario;
    } parados[] = {{false, TTipoUsuario::Vendedor}, {true, TTipoUsuario::Cliente}};
    for (const auto &c : parados) {
        Online(c.Online);
        Sessao().Usuario().SetTipo(c.Usuario);
        auto f = Abrir();
        f->BOTAOBAIXAR->click();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(f->DBGridRep->model()->rowCount(), 1);
    }
    // Covers both idle cases: neither may reach the platform nor change the local status.
    EXPECT_EQ(Chamadas("POST", "/reservaProduto/baixar"), 0);
    EXPECT_EQ(Status(93), QStringLiteral("RESERVADO"));

    // The loop ended with a customer user, so mode and user are set again before the release that
    // must go through.
    Online(true);
    Sessao().Usuario().SetTipo(TTipoUsuario::Vendedor);
    auto f = Abrir();
    f->BOTAOBAIXAR->click();
    ASSERT_EQ(FMensagens->Count(), 1);
    EXPECT_EQ(S(FMensagens->Shown()[0].Caption), " Reserva baixada");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Reserva baixada com sucesso.\r\nProduto: F-20"});
    const auto baixas = FBackend.Pedidos("POST", "/tarvondo/reservaProduto/baixar");
    ASSERT_EQ(baixas.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(baixas[0].Body), nlohmann::json({{"controle", 93}, {"venCodigo", 5}}));
    // The row is kept in REP and only marked. The list leaves out BAIXADO rows, so it empties on
    // reload and the title returns to the plural.
    EXPECT_EQ(Status(93), QStringLiteral("BAIXADO"));
    EXPECT_EQ(f->DBGridRep->model()->rowCount(), 0) << "the list is loaded again";
    EXPECT_EQ(f->LabelPedidos->text(), QStringLiteral("Minhas Reservas / Encomendas"));
    // Override cursors stack for the whole application, so one left behind would keep the wait
    // cursor over every window.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A refused release says the platform's reason as a refused booking does: not the raw answer, and a
// long one by its start.
TEST_F(ReservaProdutoFormTest, ARefusedReleaseSaysThePlatformsReasonAsABookingDoes)
{
    // One row serves all cases: each refusal must leave it RESERVADO and listed, or the next case
    // would have nothing to release.
    Reserva(93, 345, 20, "EXTERNO");
    const std::string prefixo = "Não foi possível baixar do produto. Motivo: ";
    const struct {
        HttpReply Resposta;
        std::string Motivo;
    } casos[] = {
        {HttpReply{409, R"({"error": "Reserva 70005 já foi baixada no ERP."})", "application/json"},
         "Reserva 70005 já foi baixada no ERP."},
        {HttpReply{409, "reserva em uso", "text/plain"}, "reserva em uso"},
        {HttpReply{503, "", "text/plain"}, "Service Unavailable"},
        {HttpReply{400, std::string(1024 * 1024, 'm'), "text/plain"}, std::string(300, 'm') + "…"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Resposta.Status);
        // Leaves only this case's message to compare.
        FMensagens->Clear();
        FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/baixar", {c.Resposta});
        auto f = Abrir();
        f->BOTAOBAIXAR->click();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{prefixo + c.Motivo});
        EXPECT_EQ(Status(93), QStringLiteral("RESERVADO"));
        EXPECT_EQ(f->DBGridRep->model()->rowCount(), 1);
    }
}

TEST_F(ReservaProdutoFormTest, ARefusedReleaseKeepsTheReservation)
{
    Reserva(93, 345, 20, "EXTERNO");
    FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/baixar", {HttpReply{409, "reserva em uso", "text/plain"}});
    auto f = Abrir();
    f->BOTAOBAIXAR->click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Não foi possível baixar do produto. Motivo: reserva em uso"});
    EXPECT_EQ(Status(93), QStringLiteral("RESERVADO"));
    EXPECT_EQ(f->DBGridRep->model()->rowCount(), 1);
    // The row is still external and current, so the user can try the release again.
    EXPECT_TRUE(f->BOTAOBAIXAR->isEnabled());
    // The cursor must be restored on the failure path as well.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A refused release comes in the error box a refused booking comes in, read from the box that opens.
TEST_F(ReservaProdutoFormTest, ARefusedReleaseComesInTheErrorBox)
{
    Reserva(93, 345, 20, "EXTERNO");
    FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/baixar", {HttpReply{409, "reserva em uso", "text/plain"}});
    // The boxes open for real but are still recorded in FMensagens, so both the recorded type and
    // the title on screen can be read.
    auto reais = std::make_shared<TestUi::TCaixasReais>(FMensagens);
    // Declared before the window, so the window is destroyed first and the service stays in place
    // for its whole life.
    Ui::TScopedMessageService escopo(reais);
    auto f = Abrir();
    f->BOTAOBAIXAR->click();
    // A box is recorded before it is closed, so both counts are awaited. Fatal, because Shown()[0]
    // is read next.
    ASSERT_TRUE(TestUi::WaitFor([&] { return FMensagens->Count() == 1 && reais->Fechadas() == 1; }, 30000));
    EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtError);
    EXPECT_EQ(reais->Titulos(), std::vector<QString>{QStringLiteral("Erro")});
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Não foi possível baixar do produto. Motivo: reserva em uso"});
    EXPECT_EQ(f->DBGridRep->model()->rowCount(), 1);
}

// Run by the test below on a screen of its own. A window larger than the screen's free area is
// fitted to it, "Fechar" on the screen and answering a click; one that fits keeps its size.
TEST_F(ReservaProdutoFormTest, OnTheScreenGiven)
{
    // In an ordinary run the screen is not the one under test, so the checks below would say
    // nothing.
    if (!TelaTeste::NaTelaDeTeste()) GTEST_SKIP() << "only on the screen of TheWindowFitsTheScreensPeopleUse";
    Reserva(81, 345, 10, "EXTERNO");
    // Built here and not through Abrir(), which also shows it: the size as built must be taken
    // before Mostrar(), as fitting may change it.
    auto f = std::make_unique<TFormReservaProduto>(nullptr, Sessao());
    const QSize construida = f->size();
    Mostrar(*f);
    const QRect livre = f->screen()->availableGeometry();
    // Only the width decides, with the window frame counted in. At scale 1.5 a screen 1280 wide
    // offers about 853 logical pixels, less than the grid's 984 alone, so the window must be
    // fitted.
    const bool cabia = construida.grownBy(f->windowHandle()->frameMargins()).width() <= livre.width();
    if (cabia) {
        EXPECT_EQ(f->size(), construida);
        // A window that fits is left as built: no scroll area is put in, and the button stays a
        // direct child at its own place.
        EXPECT_EQ(f->findChild<QScrollArea *>(), nullptr);
        EXPECT_EQ(f->BOTAOCANCELA->parentWidget(), f.get());
        EXPECT_EQ(f->BOTAOCANCELA->pos(), QPoint(876, 416));
    } else {
        EXPECT_LT(f->width(), construida.width());
        // The rest of the window is a scroll away: the grid keeps its size.
        EXPECT_EQ(f->DBGridRep->size(), QSize(984, 340));
        auto *area = f->findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr);
        EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    }
    // The frame is tested, not just the contents, so the title bar and borders must be on the
    // screen too.
    EXPECT_TRUE(livre.contains(f->frameGeometry())) << f->frameGeometry().x() << "," << f->frameGeometry().width();
    const QRect fechar = TelaTeste::NaTela(*f->BOTAOCANCELA);
    EXPECT_TRUE(livre.contains(fechar)) << fechar.x() << "," << fechar.y();
    // Being on the screen is not enough: scrolled out of the window's own area, the button could
    // not be seen.
    EXPECT_TRUE(TelaTeste::NaTela(*f).contains(fechar));
    EXPECT_TRUE(f->BOTAOCANCELA->isVisible());
    EXPECT_TRUE(TelaTeste::Desenhado(*f, *f->BOTAOCANCELA));
    // Nor does it hide the other button.
    EXPECT_FALSE(TelaTeste::NaTela(*f->BOTAOBAIXAR).intersects(fechar));
    // This click is sent straight to the button and would arrive even if it were covered, so the
    // checks above are what show it within reach.
    QTest::mouseClick(f->BOTAOCANCELA, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
}

// Needs no fixture: each case starts the test above on a screen of the given size and scale and
// reads its outcome.
TEST(ReservaTelas, TheWindowFitsTheScreensPeopleUse)
{
    struct TCaso {
        const char *Tela, *Escala;
    };
    for (const TCaso &c : {TCaso{"1280x1024", "1.25"}, TCaso{"1280x1024", "1.5"}, TCaso{"1920x1080", "1"}, TCaso{"1280x1024", "1"}})
        TestLinha::Rodar(std::string(c.Tela) + " at " + c.Escala, [&] {
            // The test is chosen by this text, so renaming the fixture or the test means changing
            // it here as well.
            const auto r = TelaTeste::Rodar(QStringLiteral("ReservaProdutoFormTest.OnTheScreenGiven"), QString::fromLatin1(c.Tela),
                                            QString::fromLatin1(c.Escala));
            // The run's own output is added, as the failing check inside it would not be seen
            // otherwise.
            EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
        });
}
