// The mail program's start and what runs around its tray window, as a user meets them.
#include "CorreioAppFixture.h"

#include "UCORREIOVER.h"
#include "USplash.h"
#include "U_MENU.h"
#include "U_MSG.h"
#include "Ui.DisplayText.h"
#include "Ui.Messages.h"
#include "UiTest.h"
#include "uVariaveis.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Records each message with what the polls' timers were doing while it was on the screen.
class TMensagensComTimers : public Ui::IMessageService {
public:
    struct TVista {
        QString Texto;
        bool GeralAtivo, LigacaoAtivo;
    };
    explicit TMensagensComTimers(TF_MENU *&menu) : FMenu(menu) {}
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Vistas.push_back({m.Text, FMenu->timerCorreioGeral->isActive(), FMenu->timerCorreioLigacao->isActive()});
        // Turns that come due while the user reads the first notice.
        if (Vistas.size() == 1) {
            FMenu->timerCorreioGeralTimer();
            FMenu->timerCorreioLigacaoTimer();
        }
        return Ui::mrOk;
    }
    std::vector<TVista> Vistas;

private:
    TF_MENU *&FMenu;
};

class RevisaoInicio : public CorreioAppTest {
protected:
    void SetUp() override
    {
        CorreioAppTest::SetUp();
        if (HasFatalFailure()) return;
        Menu = std::make_unique<TF_MENU>();
        Menu->Encerra = [] {};
    }
    void TearDown() override
    {
        Menu.reset();
        CorreioAppTest::TearDown();
    }
    void Inicia()
    {
        ASSERT_NO_THROW(Menu->TimerInicialTimer());
        ASSERT_NE(Menu->Leitor(), nullptr);
    }
    std::unique_ptr<TF_MENU> Menu;
};

// The messages of the start-up end their lines with a carriage return alone ("Nova versão
// constatada!\r..."): each line on a line of its own, as with CR LF.
TEST(MensagemInicio, ACarriageReturnAloneEndsALine)
{
    const QStringList linhas = {QStringLiteral("Nova versão constatada!"), QStringLiteral("Data versão anterior: 01/01/2020"),
                                QStringLiteral("Data versão nova....: 14/12/2026"),
                                QStringLiteral("Será feita uma verificação do banco de dados!")};
    struct TCaso {
        const char *Quebra;
        int Altura = 0;
    };
    std::vector<TCaso> casos = {{"\n"}, {"\r"}, {"\r\n"}};
    int linha = 0;
    for (TCaso &c : casos) {
        DefineRoteiroMensagem([&](TF_MSG &f) {
            QApplication::processEvents();
            const QLabel &l = *f.LabelMsg;
            c.Altura = l.fontMetrics().boundingRect(l.contentsRect(), int(Qt::AlignCenter | Qt::TextWordWrap), l.text()).height();
            linha = l.fontMetrics().lineSpacing();
            while (f.TimerContagem->isActive()) f.TimerContagemTimer();
            f.BotaoOK->click();
        });
        MensagemDialogo(linhas.join(QString::fromLatin1(c.Quebra)), QStringLiteral("Aviso"), {TBotaoMensagem::bmOK},
                        QLatin1Char('I'), 0, clBtnFace, false);
    }
    DefineRoteiroMensagem(nullptr);
    EXPECT_GE(casos[0].Altura, 4 * linha);
    EXPECT_EQ(casos[1].Altura, casos[0].Altura);
    EXPECT_EQ(casos[2].Altura, casos[0].Altura);
    // The system box and the failures of the events likewise.
    EXPECT_EQ(Ui::DisplayLines(QStringLiteral("a\rb\r\nc\nd\r")), QStringLiteral("a\nb\r\nc\nd\n"));
}

// The schema check's splash goes once the check is over: the program lives on in the tray.
TEST_F(RevisaoInicio, TheSplashOfTheSchemaCheckGoesOnceTheStartUpGoesOn)
{
    class TAtualizadorComSplash : public TAtualizadorFalso {
    public:
        void MostraSplash() override
        {
            TAtualizadorFalso::MostraSplash();
            CriaSplash(QString()).show();
        }
    };
    auto atualizador = std::make_shared<TAtualizadorComSplash>();
    DefineAtualizadorEsquema(atualizador);
    Variaveis().VersaoSistema = QStringLiteral("14/12/2026");  // newer than the databases' 01/01/2020
    Inicia();
    EXPECT_TRUE(atualizador->Passos.contains(QStringLiteral("VERIFICA_TABELAS1")));
    const auto m = Servicos->Mensagens();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_TRUE(m[0].Texto.startsWith(QStringLiteral("Nova versão constatada!\rData versão anterior: ")));
    EXPECT_EQ(m[1].Texto, QStringLiteral("Verificação do banco de dados executada com sucesso!"));
    ASSERT_NE(FSplash(), nullptr);
    EXPECT_FALSE(FSplash()->isVisible());
    EXPECT_TRUE(Variaveis().InicializacaoConcluida);
}


// The server goes away: a poll tells the user and asks, as every statement of the program does,
// while the other poll's turns skip; once it is back the note and the mail arrive.
TEST_F(RevisaoInicio, ServerAwayThePollAsksOnceAndTheMailArrivesWhenItIsBack)
{
    Inicia();
    TMensagemTeste t;
    t.Prioridade = QStringLiteral("TELEFONE");
    const int nota = Semeia(t);
    Proxy->SetRefusing(true);
    Proxy->Cut();
    Servicos->Chamadas.clear();
    Servicos->Responde(true);  // still away: asked again
    Servicos->Responde([this](const TChamadaUsuario &) {
        // the other poll's turns while the question is up
        Menu->timerCorreioGeralTimer();
        Menu->timerCorreioLigacaoTimer();
        Proxy->SetRefusing(false);
        return true;
    });
    std::vector<int> vistos;
    TestUi::TModalScript roteiro;
    roteiro.On<TFCORREIOVER>([&](TFCORREIOVER &l) {
        vistos = Controles(l);
        l.reject();
    });
    Ui::TScopedMessageService caixas(std::make_shared<Ui::TScriptedMessageService>());
    Menu->timerCorreioLigacaoTimer();
    QApplication::processEvents();
    const auto m = Servicos->Mensagens();
    // The main database's link went too: it comes back with the log database's, without a word.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].Texto, AvisoDesconexao);
    EXPECT_EQ(m[1].Texto, PerguntaReconexao);
    EXPECT_EQ(m[2].Texto, PerguntaReconexao);
    EXPECT_EQ(static_cast<Ui::TScriptedMessageService &>(Ui::Messages()).Count(), 0);
    EXPECT_EQ(vistos, std::vector<int>{nota});
    EXPECT_TRUE(Controles(*Menu->Leitor()).empty());  // the turn that came meanwhile skipped
    EXPECT_TRUE(Menu->timerCorreioGeral->isActive());
    EXPECT_TRUE(Menu->timerCorreioLigacao->isActive());
    Bandeja->Baloes.clear();
    Menu->timerCorreioGeralTimer();
    EXPECT_EQ(Controles(*Menu->Leitor()), std::vector<int>{nota});
    EXPECT_EQ(Bandeja->Baloes.size(), 1u);
}

// A poll that fails for another reason says so once, while its turns wait: a notice left on the
// screen overnight is not joined by one more every few minutes.
TEST_F(RevisaoInicio, AFailingPollShowsOneNoticeAtATime)
{
    Inicia();
    Log({QStringLiteral("ALTER TABLE CORREIO ALTER COLUMN EXPIRADO TO EXPIRADO_X")});
    struct TVolta {
        std::function<void()> F;
        ~TVolta() { F(); }
    } volta{[this] { Log({QStringLiteral("ALTER TABLE CORREIO ALTER COLUMN EXPIRADO_X TO EXPIRADO")}); }};
    TF_MENU *menu = Menu.get();
    auto mensagens = std::make_shared<TMensagensComTimers>(menu);
    Ui::TScopedMessageService escopo(mensagens);
    Menu->timerCorreioGeralTimer();
    QApplication::processEvents();
    ASSERT_EQ(mensagens->Vistas.size(), 1u);
    EXPECT_TRUE(mensagens->Vistas[0].Texto.contains(QStringLiteral("EXPIRADO"))) << mensagens->Vistas[0].Texto.toStdString();
    EXPECT_FALSE(mensagens->Vistas[0].GeralAtivo);
    EXPECT_TRUE(Menu->timerCorreioGeral->isActive());

    volta.F();
    volta.F = [] {};
    const int a = Semeia(TMensagemTeste{});
    Menu->timerCorreioGeralTimer();
    EXPECT_EQ(Controles(*Menu->Leitor()), std::vector<int>{a});
    EXPECT_EQ(mensagens->Vistas.size(), 1u);
}

}  // namespace

