// The returns tab offscreen on a local file and the loopback backend: the list and its filters, its
// colours, printing, sending and the status refresh.
#include "../DevolucaoTelaFixture.h"

#include "../../ApoioPedidos.h"
#include "DBCtrlGrid.h"
#include "DBGridVyr.h"
#include "EditVyr.h"
#include "Rtl.SysUtils.h"
#include "Ui.Controls.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using FrameDevolucaoTest = DevolucaoTelaTest;

TEST_F(FrameDevolucaoTest, TheListFollowsTheRadioButtonsAndASentReturnLeavesTheUnsentOnes)
{
    const int a = Devolucao({10, 20});
    const int b = Devolucao({10});
    // Marked before the tab opens, so the first list already leaves it out.
    MarcarEnviada(b);
    const int c = Devolucao();
    Aberto();
    // The tab starts on the pending returns, newest first.
    EXPECT_EQ(Numeros(), (std::vector<int>{c, a}));
    EXPECT_EQ(Selecionada(), c);
    const auto controles = Campo(Frame().DataSetDevolucao(), "CONTROLE");
    ASSERT_FALSE(controles.empty());
    // The number is shown padded with zeros to six digits: 12 becomes "000012".
    EXPECT_EQ(controles[0], QStringLiteral("%1").arg(c, 6, 10, QLatin1Char('0')));

    // The radio buttons belong to the open frame, so the table is built after Aberto(). It ends on
    // the pending ones because the sending below counts on the list being {c, a}. The refresh
    // button shows only for the sent list.
    const struct {
        QRadioButton *Radio;
        std::vector<int> Lista;
        bool Atualizar;
    } passos[] = {{Frame().rbEnviados, {b}, true}, {Frame().rbTodos, {c, b, a}, false}, {Frame().rbPendentes, {c, a}, false}};
    for (const auto &p : passos) TestLinha::Rodar(S(p.Radio->objectName()), [&] {
        Clicar(p.Radio);
        EXPECT_EQ(Numeros(), p.Lista);
        EXPECT_EQ(Frame().BotaoAtualizarStatusDevolucao->isVisible(), p.Atualizar);
        EXPECT_EQ(Frame().LabelMinhasDevolucao->text(), QStringLiteral("Minhas Devoluções"));
    });

    // The second panel's image: the press makes its return current, the click sends it.
    FBackend.Peer().Script("POST", "/tarvondo/rma/autorizacao",
                           {Json(Resposta({Elemento(10, nlohmann::json::array({{{"id", 7}, {"cfop", "5411"}}}))}))});
    // Panels count from 0, so panel 1 of {c, a} is return a, although c is on top. The backend's
    // answer is queued beforehand because the click sends at once.
    Clicar(Imagem(1, "ImageEnviarDevolucao"));
    ASSERT_TRUE(Mensagens(1));
    EXPECT_EQ(FMensagens->Shown()[0].Text, QStringLiteral("Devolução enviada com sucesso."));
    EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Devolução enviada"));
    EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtCustom);
    EXPECT_EQ(Envios(), 1);
    // Having been sent, a drops out of the pending list without a new search by the user.
    EXPECT_EQ(Numeros(), std::vector<int>{c});
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CSD WHERE DATAENVIO IS NOT NULL AND CONTROLE = %1").arg(a)), QStringLiteral("1"));
}

TEST_F(FrameDevolucaoTest, ARefusedSendingShowsTheStatusTextAndStaysUnsent)
{
    const int a = Devolucao({10});
    Aberto();
    // The body says nothing, so the message has to fall back on the standard text of status 422,
    // "Unprocessable Entity".
    FBackend.Peer().Script("POST", "/tarvondo/rma/autorizacao", {{422, "{}", "application/json", {}}});
    Clicar(Imagem(0, "ImageEnviarDevolucao"));
    ASSERT_TRUE(Mensagens(1));
    EXPECT_EQ(FMensagens->Shown()[0].Text, QStringLiteral("Não foi possível enviar a devolução.\r\nUnprocessable Entity"));
    EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Devolução não enviada"));
    EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtError);
    EXPECT_EQ(Numeros(), std::vector<int>{a});
    EXPECT_EQ(Selecionada(), a);
    // With no sending date stored, the return stays pending and can be sent again.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CSD WHERE DATAENVIO IS NULL")), QStringLiteral("1"));
}

TEST_F(FrameDevolucaoTest, PrintingAndSendingNeedLines)
{
    Devolucao();
    Aberto();
    Clicar(Frame().botaoImprimirDevolucao);
    Clicar(Imagem(0, "ImageEnviarDevolucao"));
    ASSERT_TRUE(Mensagens(2));
    EXPECT_EQ(Textos(), (QStringList{QStringLiteral("Acrescente itens a devolução para poder imprimir."),
                                     QStringLiteral("Acrescente itens a devolução para poder fazer o envio.")}));
    for (const Ui::TMessage &m : FMensagens->Shown()) {
        EXPECT_EQ(m.Caption, QStringLiteral("Devolução sem itens"));
        EXPECT_EQ(m.Type, Ui::mtWarning);
    }
    // The missing lines are noticed before anything goes to the backend.
    EXPECT_EQ(Envios(), 0);

    // With a line the print reaches the viewer.
    FMensagens->Clear();
    // The newer return goes to the top and is the one printed; the empty one stays below it.
    Devolucao({10});
    // Shared with the session, so the test can still read what was shown after printing.
    auto visor = std::make_shared<TVisorGravador>();
    Sessao().SetPDFController(visor);
    Aberto();
    Clicar(Frame().botaoImprimirDevolucao);
    EXPECT_EQ(visor->Exibicoes(), 1);
    // PDF files open with these characters, so this tells a real document from an empty one.
    EXPECT_TRUE(visor->PDF.startsWith("%PDF"));
    EXPECT_EQ(FMensagens->Count(), 0);
}

TEST_F(FrameDevolucaoTest, DatesFilterOnlyAsAWholePeriod)
{
    const int antiga = Devolucao();
    // Devolucao dates the return now, so it is moved back 90 days by hand, well outside the first
    // period of 30.
    Exec({QStringLiteral("UPDATE CSD SET DATAINCLUSAO = DATEADD(-90 DAY TO CURRENT_TIMESTAMP) WHERE CONTROLE = %1").arg(antiga)});
    const int nova = Devolucao();
    Aberto();
    EXPECT_EQ(Numeros(), std::vector<int>{nova});  // the last 30 days at first

    TEditVyr *ini = Frame().EditDataIni;
    TEditVyr *fin = Frame().EditDataFin;
    const TDateTime hoje = Rtl::Date();
    // Zero marks an empty edit. A period with one end missing filters nothing, hence both returns
    // for "end only". From 100 to 60 days ago takes in the return of 90 days ago alone, and today
    // to today still finds one made at any hour of the day.
    const struct {
        const char *Nome;
        TDateTime Ini, Fin;
        std::vector<int> Lista;
    } casos[] = {
        {"both empty", 0, 0, {nova, antiga}},
        {"end only", 0, hoje, {nova, antiga}},
        {"both", hoje - 100, hoje - 60, {antiga}},
        {"both, today", hoje, hoje, {nova}},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Clearing the text is what empties an edit; zero passed to SetDate would be a date of its
        // own.
        c.Ini > 0 ? ini->SetDate(c.Ini) : ini->SetText(QString());
        c.Fin > 0 ? fin->SetDate(c.Fin) : fin->SetText(QString());
        Clicar(Frame().BotaoFiltrar);
        EXPECT_EQ(Numeros(), c.Lista);
    });
    EXPECT_EQ(FMensagens->Count(), 0);

    // A start without an end: the button refuses; the tab shown again lists without a period.
    ini->SetDate(hoje - 100);
    fin->SetText(QString());
    Clicar(Frame().BotaoFiltrar);
    ASSERT_TRUE(Mensagens(1));
    EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Favor informar data inicial e final!"));
    // The focus may arrive after the message closes, so it is waited for.
    EXPECT_TRUE(TestUi::WaitFor([&] { return ini->hasFocus(); }));
    // A refused filter leaves the list of the last case, today's return, as it was.
    EXPECT_EQ(Numeros(), std::vector<int>{nova});
    // Outside the button the half-filled period is ignored without a message, so the return of 90
    // days ago is listed too.
    Frame().PesquisarDevolucao(0, true);
    EXPECT_EQ(Numeros(), (std::vector<int>{nova, antiga}));
    Clicar(Frame().rbTodos);
    EXPECT_EQ(Numeros(), (std::vector<int>{nova, antiga}));
}

TEST_F(FrameDevolucaoTest, AnEmptyListShowsTheNotFoundLabelInsteadOfTheBody)
{
    Aberto();
    EXPECT_TRUE(Frame().labelDevolucaoNaoEncontrados->isVisible());
    EXPECT_EQ(Frame().labelDevolucaoNaoEncontrados->text(),
              QStringLiteral("Ops...  :(\r\nNão foram encontradas devoluções com os critérios de pesquisa informados"));
    // The body and the label take turns: one is visible exactly when the other is hidden.
    EXPECT_FALSE(Frame().PainelCorpo->isVisible());
    EXPECT_EQ(Frame().DataSetItensDevolucao().RecordCount(), 0);

    const int a = Devolucao({10});
    Aberto();
    EXPECT_FALSE(Frame().labelDevolucaoNaoEncontrados->isVisible());
    EXPECT_TRUE(Frame().PainelCorpo->isVisible());
    EXPECT_EQ(Selecionada(), a);
    EXPECT_EQ(Frame().DataSetItensDevolucao().RecordCount(), 1);

    // Without rows only the columns come.
    Frame().PesquisarDevolucao(a, false);
    // Return a still exists; the false argument alone leaves the list empty.
    EXPECT_TRUE(Numeros().empty());
    EXPECT_EQ(Selecionada(), 0);
    EXPECT_TRUE(Frame().labelDevolucaoNaoEncontrados->isVisible());
    // The lines go with the list, so those of the return shown before do not linger.
    EXPECT_EQ(Frame().DataSetItensDevolucao().RecordCount(), 0);
}

TEST_F(FrameDevolucaoTest, ASentReturnShowsItsNumberInBlue)
{
    const int a = Devolucao();
    const int b = Devolucao();
    MarcarEnviada(b);
    Aberto();
    Clicar(Frame().rbTodos);
    ASSERT_EQ(Numeros(), (std::vector<int>{b, a}));
    // The sent return is the newer one, hence panel 0 with white on blue; panel 1 keeps black on
    // white.
    const struct {
        int Painel;
        TColor Fundo, Texto;
    } casos[] = {{0, clBlue, clWhite}, {1, clWhite, clBlack}};
    for (const auto &c : casos) {
        // Each panel has its own label of this name, so the search starts from the panel and not
        // from the grid.
        auto *numero = Frame().DBCtrlGridDevolucao->Painel(c.Painel)->findChild<QLabel *>(QStringLiteral("CONTROLE"));
        ASSERT_NE(numero, nullptr);
        // A point near the corner reads the background rather than the digits.
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*numero, {2, 2}), Ui::Color(c.Fundo)));
        EXPECT_EQ(numero->palette().color(QPalette::WindowText), Ui::Color(c.Texto));
    }

    // The panel behind an action image lights up while the mouse is over the image.
    QToolButton *imagem = Imagem(1, "ImageEnviarDevolucao");
    QWidget *fundo = imagem->parentWidget();
    QWidget *painel = Frame().DBCtrlGridDevolucao->Painel(1);
    // Read one pixel inside the corner of the image's background, in the row panel's coordinates:
    // a background at (200, 10) is read at (201, 11). The colour is kept to compare after the
    // mouse leaves.
    const QColor antes = TestUi::PixelAt(*painel, fundo->geometry().topLeft() + QPoint(1, 1));
    // The events are sent straight to the image, so no real pointer is needed offscreen.
    QEvent entra(QEvent::Enter);
    QApplication::sendEvent(imagem, &entra);
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*painel, fundo->geometry().topLeft() + QPoint(1, 1)), Ui::Color(clMenuHighlight)));
    QEvent sai(QEvent::Leave);
    QApplication::sendEvent(imagem, &sai);
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*painel, fundo->geometry().topLeft() + QPoint(1, 1)), antes));
}

TEST_F(FrameDevolucaoTest, RefreshingStatusesKeepsTheListAndGivesTheControlsBack)
{
    const int a = Devolucao({10});
    const int b = Devolucao({20});
    // Both must be sent, or they would be missing from the only list that offers the refresh.
    MarcarEnviada(a);
    MarcarEnviada(b);
    Aberto();
    Clicar(Frame().rbEnviados);
    ASSERT_TRUE(Frame().BotaoAtualizarStatusDevolucao->isVisible());
    Clicar(Frame().BotaoAtualizarStatusDevolucao);
    EXPECT_EQ(Numeros(), (std::vector<int>{b, a}));
    EXPECT_EQ(Selecionada(), b);
    // The button has to be usable again once the refresh is over.
    EXPECT_TRUE(Frame().BotaoAtualizarStatusDevolucao->isEnabled());
    // Panel 1 is return a, so refreshing one return also makes it the selected one.
    Clicar(Imagem(1, "ImageAtualizarDevolucao"));
    EXPECT_EQ(Selecionada(), a);
    EXPECT_TRUE(Frame().DBCtrlGridDevolucao->isEnabled());
    // A refresh only asks for statuses and must not count as a sending.
    EXPECT_EQ(Envios(), 0);
    QApplication::processEvents();
    EXPECT_EQ(FMensagens->Count(), 0);
}
