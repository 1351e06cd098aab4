/*
 * Builds a settings window with a grid of nine buttons and connects each to its action. Plain
 * windows open modally through one template, the terms and requirements windows have their own
 * handlers because they need extra set-up, and the three remote-support buttons share one routine
 * that looks for a program file and starts it. The folder that routine searches is taken when the
 * window is shown, so a show must come before any remote-support click. The session passed in is
 * handed on to the windows opened from here.
 */
#include "UConfiguracao.h"

#include "Os.Processo.h"
#include "Tarvondo.AlterarSenha.h"
#include "Tarvondo.Contas.Campos.h"
#include "Tarvondo.MensagemSistema.h"
#include "Tarvondo.Parametros.View.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo_Registro_Usuario.h"
#include "UREGISTRO.h"
#include "UTermoUso.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

TFormConfiguracao::TFormConfiguracao(QWidget *aOwner, TDadosSessao &aSessao) : QDialog(aOwner), FSessao(aSessao)
{
    // Closed with "&Fechar" only: no title-bar buttons, and Esc closes nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Contas::EscNaoFecha(this);
    Contas::PrepararJanela(this, QStringLiteral("FormConfiguracao"), QStringLiteral("Configurações"), 800, 496,
                           QStringLiteral("Configurações Plataforma Tarvondo"), 60);
    // The panel is found by its name and nothing in this constructor makes it directly, so
    // PrepararJanela has to run first.
    Contas::Logotipo(findChild<QWidget *>(QStringLiteral("painelTitulo")));

    QWidget *grade = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("GridPanel1")), 16, 76, 768, 340);
    auto *layout = new QGridLayout(grade);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 12);
    // Object names are plain ASCII and go through fromLatin1; captions carry accents, as in
    // "Parâmetros", and need fromUtf8. The expanding size policy lets each button fill its grid
    // cell.
    auto botao = [&](const char *nome, const char *texto, int linha, int coluna) {
        auto *b = Ui::Make<QPushButton>(grade, QString::fromLatin1(nome), QString::fromUtf8(texto));
        b->setFont(fonte);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b, linha, coluna);
        return b;
    };
    sbTermoDeUso = botao("sbTermoDeUso", "Termo de uso", 0, 0);
    BotaoSuporteAnyDesk = botao("BotaoSuporteAnyDesk", "Suporte remoto AnyDesk", 0, 1);
    BotaoRegistro = botao("BotaoRegistro", "Registro Sistema", 1, 0);
    BotaoSuporteTeamViewer = botao("BotaoSuporteTeamViewer", "Suporte remoto TeamViewer", 1, 1);
    BotaoRegistroUsuario = botao("BotaoRegistroUsuario", "Registro Usuário", 2, 0);
    BotaoRemotoRustDesk = botao("BotaoRemotoRustDesk", "Suporte remoto RustDesk", 2, 1);
    BotaoRequisitoSistema = botao("BotaoRequisitoSistema", "Requisitos Sistema Tarvondo", 3, 0);
    BotaoAlterarSenha = botao("BotaoAlterarSenha", "Alterar Senha Sistema", 3, 1);
    BotaoParametrosSistema = botao("BotaoParametrosSistema", "Parâmetros do Sistema", 4, 0);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    // Right-aligned with the grid: 594 + 190 = 784, the same edge as 16 + 768.
    Button1 = Contas::BotaoAcao(this, QStringLiteral("Button1"), QStringLiteral("&Fechar"), 594, 436, 190, 44);

    // Takes member functions without arguments only. The pointer is captured by value because the
    // click comes long after this constructor has returned. The remote-support buttons are
    // connected by hand, since their action needs arguments.
    auto ligar = [this](QPushButton *b, auto acao) {
        connect(b, &QPushButton::clicked, this, [this, acao] { Ui::Guarded([this, acao] { (this->*acao)(); }); });
    };
    ligar(sbTermoDeUso, &TFormConfiguracao::sbTermoDeUsoClick);
    ligar(BotaoRegistro, &TFormConfiguracao::AbrirJanela<TFREGISTRO>);
    ligar(BotaoRegistroUsuario, &TFormConfiguracao::AbrirJanela<TFTarvondo_Registro_Usuario>);
    ligar(BotaoAlterarSenha, &TFormConfiguracao::AbrirJanela<TFAlterarSenha>);
    ligar(BotaoParametrosSistema, &TFormConfiguracao::AbrirJanela<TFormParametroSistema>);
    ligar(BotaoRequisitoSistema, &TFormConfiguracao::BotaoRequisitoSistemaClick);
    connect(BotaoSuporteAnyDesk, &QPushButton::clicked, this, [this] {
        Ui::Guarded([this] { IniciarSuporteRemoto(BotaoSuporteAnyDesk, QStringLiteral("AnyDesk.exe"), QStringLiteral("AnyDesk.exe")); });
    });
    connect(BotaoSuporteTeamViewer, &QPushButton::clicked, this, [this] {
        Ui::Guarded([this] {
            // The two names differ here: TeamViewerQS.exe is the file looked for, TeamViewer.exe
            // the name shown in the messages.
            IniciarSuporteRemoto(BotaoSuporteTeamViewer, QStringLiteral("TeamViewerQS.exe"), QStringLiteral("TeamViewer.exe"));
        });
    });
    connect(BotaoRemotoRustDesk, &QPushButton::clicked, this, [this] {
        Ui::Guarded([this] { IniciarSuporteRemoto(BotaoRemotoRustDesk, QStringLiteral("RustDesk.exe"), QStringLiteral("RustDesk.exe")); });
    });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

// A spontaneous show, such as a restore by the window system, keeps the folder already taken, so a
// later change of the current folder does not touch a window that is open.
void TFormConfiguracao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The current folder, not the program's.
    if (!e->spontaneous()) FPastaSuporteRemoto = QDir::currentPath() + QStringLiteral("/SUPORTEREMOTO/");
}

// accept() hides the window, so the isVisible() test keeps a close that reaches an already hidden
// window from accepting it a second time.
void TFormConfiguracao::closeEvent(QCloseEvent *e)
{
    // The window asks for no title-bar buttons, but some window managers draw them anyway (and
    // offer Alt+F4): their close is taken as "Fechar".
    if (isVisible()) accept();
    e->accept();
}

// The state is put back from a zero timer, after the current event has been handled. That reset
// raises another state change, which fails the test below and so ends the cycle.
void TFormConfiguracao::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Nor is it minimised or maximised by those buttons: a modal window gone to an icon would leave
    // the main window locked with nothing to answer.
    if (e->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowNoState); });
}

// TJanela can be any dialog that is built from a parent and the session. The window is a local
// object and is destroyed once ShowModal returns.
template <class TJanela>
void TFormConfiguracao::AbrirJanela()
{
    TJanela janela(this, FSessao);
    Ui::ShowModal(janela);
}

void TFormConfiguracao::sbTermoDeUsoClick()
{
    TFormTermoUso termo(this, false, FSessao);
    Ui::ShowModal(termo);
}

void TFormConfiguracao::BotaoRequisitoSistemaClick()
{
    TMsg_Sistema mensagem(this);
    // Text and width are set before the window is shown; the height stays as the constructor left
    // it.
    mensagem.LMsg_Sistema = FSessao.MensagemRequisitos_Sistema();
    mensagem.resize(850, mensagem.height());
    Ui::ShowModal(mensagem);
}

void TFormConfiguracao::IniciarSuporteRemoto(QPushButton *aBotao, const QString &aArquivo, const QString &aNome)
{
    Ui::TCursorEspera espera;
    // The button stays disabled during the search, the start and any message, so a second click
    // can't start the program twice. This object lives until the function returns, by whichever
    // path.
    Contas::TReabilita reabilita(aBotao);
    aBotao->setEnabled(false);
    // The program's name as shipped, whatever the case of its letters.
    const QDir pasta(FPastaSuporteRemoto);
    QString programa;
    // A missing folder gives an empty list and ends in the "not installed" message. There is no
    // break, so if two names differ only in case the last one listed is used.
    for (const QFileInfo &f : pasta.entryInfoList(QDir::Files))
        if (f.fileName().compare(aArquivo, Qt::CaseInsensitive) == 0) programa = f.absoluteFilePath();
    if (programa.isEmpty()) {
        Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Aviso"),
                             QStringLiteral("O aplicativo de suporte remoto não esta instalado:  ") + aNome + QLatin1Char(' '),
                             Ui::Btn(Ui::mbOK), Ui::mbOK});
        return;
    }
    // A successful start shows nothing; only a false result brings up a message.
    if (!Os::Processos().IniciarSeparado(programa, {}, QString()))
        Ui::Messages().Show({Ui::mtError, QStringLiteral("Aviso"),
                             QStringLiteral("Não foi possível iniciar o aplicativo de suporte remoto:  ") + aNome + QLatin1Char(' '),
                             Ui::Btn(Ui::mbOK), Ui::mbOK});
}
