// Main block of the sales-order program.
#include "App.SingleInstance.h"
#include "Enum.h"
#include "Fb.Sinais.h"
#include "Http.Request.h"
#include "Infra.SysInfo.h"
#include "Os.Entradas.h"
#include "Os.PastaExecucao.h"
#include "Os.Sinais.h"
#include "Os.SystemInfo.h"
#include "Rtl.Exception.h"
#include "Tarvondo.Application.SingleInstance.h"
#include "Tarvondo.AtualizacaoAplicacao.h"
#include "Tarvondo.BancoLocal.h"
#include "Tarvondo.CondPagtoCliente.View.h"
#include "Tarvondo.Devolucao.Frame.h"
#include "Tarvondo.Login.View.h"
#include "Tarvondo.ReservaProdutos.View.h"
#include "Tarvondo.Log.h"
#include "Tarvondo.PastaTravas.h"
#include "U_FUNCOES.Internet.h"
#include "U_MENU.h"
#include "UMSGSISTEMA.h"
#include "UMSGSISTEMA1.h"
#include "U_MSG.h"
#include "U_MSGSN.h"
#include "UConfiguracao.h"
#include "UFOTOPROM.h"
#include "UPEDITENS.h"
#include "UPEDMANUT.h"
#include "UPedidoFinalizacao.h"
#include "Ui.Application.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "Ui.Tray.h"
#include "Utils.TrueTime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <atomic>
#include <csignal>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <spdlog/spdlog.h>
#include <thread>

namespace {

// The network-time query on a thread of its own. It may wait long for its servers, so the end never
// waits for it: joined once it has answered, otherwise left behind and marked so (the process then
// ends without the destructors of statics that it still uses).
class THoraDaRede {
public:
    explicit THoraDaRede(bool &aDeixada)
        : FDeixada(aDeixada), FFio([pronta = FPronta] {
              try {
                  TTrueTime::UpdateTime();
              } catch (...) {
                  spdlog::warn("Hora da rede não consultada.");
              }
              *pronta = true;
          })
    {
    }
    ~THoraDaRede()
    {
        if (*FPronta) {
            FFio.join();
        } else {
            FFio.detach();
            FDeixada = true;
        }
    }
    THoraDaRede(const THoraDaRede &) = delete;
    THoraDaRede &operator=(const THoraDaRede &) = delete;

private:
    bool &FDeixada;
    std::shared_ptr<std::atomic<bool>> FPronta = std::make_shared<std::atomic<bool>>(false);
    std::thread FFio;
};

// The windows of the run, from the main window to the end of the message loop; all gone when it
// returns or throws. The early attachment goes with them, before a later start is let in.
int Executar(BancoLocal::TAberturaAntecipada &abertura)
{
    // The title names the messages; as Qt's display name it would be appended to every window's caption.
    Ui::SetApplicationTitle(QStringLiteral("App.Tarvondo"));
    // The main window first, so that it is the main form. Windows of other units reach it through
    // its dependencies as they become available.
    TDependenciasMenu dependencias;
    dependencias.SondaInternet = &TempoRespostaInternet;
    dependencias.VerificarNovaVersao = [] { return TAtualizacaoSistema::DownloadAtualizacao(); };
    dependencias.AplicarNovaVersao = [] { TAtualizacaoSistema::AplicarAtualizacao(); };
    dependencias.Parametros = QCoreApplication::arguments().mid(1);
    dependencias.Login = [](TDadosSessao &sessao) {
        TFormLogin login(nullptr, sessao);
        // The moment the start-up ends for the user: the first window that asks for something.
        Ui::AposPrimeiraPintura(&login, [] { spdlog::info("Janela de acesso exibida."); });
        return Ui::ShowModal(login) == Ui::mrOk;
    };
    dependencias.CondicaoPagamentoCliente = [](QWidget *dono, TDadosSessao &sessao, TCliente &cliente,
                                               double &percentual, QString &condicao) {
        TFormCondPagtoCliente janela(dono, sessao, cliente);
        if (Ui::ShowModal(janela) != Ui::mrOk) return false;
        percentual = janela.PercentualDesconto();
        condicao = janela.CondicaoPagamento();
        return true;
    };
    dependencias.ItemPedido = [](QWidget *dono, TDadosSessao &sessao, TPedidoDeVenda &pedido, TProduto &produto,
                                 TItemPedido *item) {
        TFormPedidoItem janela(dono, produto, pedido, sessao);
        if (item) janela.AlterarItem(*item);
        return Ui::ShowModal(janela) == Ui::mrOk;
    };
    dependencias.ManutencaoPedido = &TFPEDMANUT::Editar;
    dependencias.FinalizacaoPedido = &TFormPedidoFinalizacao::Finalizar;
    dependencias.ReservasAbertas = [](QWidget *dono, TDadosSessao &sessao) {
        TFormReservaProduto janela(dono, sessao);
        Ui::ShowModal(janela);
    };
    dependencias.Configuracao = [](QWidget *dono, TDadosSessao &sessao) {
        TFormConfiguracao janela(dono, sessao);
        Ui::ShowModal(janela);
    };
    dependencias.FrameDevolucao = [](QWidget *pagina, TDadosSessao &sessao, ITelaPrincipal &tela) -> QWidget * {
        return new TFrameDevolucao(pagina, sessao, tela);
    };
    auto F_MENU = std::make_unique<TF_MENU>(std::move(dependencias));
    TF_MENU &window = *F_MENU;
    ActiveSingleInst().CreateParams(&window);
    // The forms that live for the whole run, each once, in this order after the main window; they
    // stay hidden until something shows them.
    auto F_MSG = std::make_unique<TF_MSG>();
    auto F_MSGSN = std::make_unique<TF_MSGSN>();
    auto FFOTOPROM = std::make_unique<TFFOTOPROM>(window);
    auto FMSGSISTEMA = std::make_unique<TFMSGSISTEMA>();
    auto FMSGSISTEMA1 = std::make_unique<TFMSGSISTEMA1>();
    // Told to end while the start showed its own parameters: the window never comes.
    int resultado = 0;
    if (!Os::FimSolicitado()) {
        window.showMaximized();
        resultado = QApplication::exec();
    }
    // A check for a new program still waiting for its server must not hold the end.
    TAtualizacaoSistema::Interromper();

    // Found no more, but a later start waits until the local file is closed: it would otherwise
    // meet the file still open here.
    ActiveSingleInst().Closing();
    // The windows go first, with the session and its local file, also when the end below is quick.
    FMSGSISTEMA1.reset();
    FMSGSISTEMA.reset();
    FFOTOPROM.reset();  // a child of the main window: before it
    F_MSGSN.reset();
    F_MSG.reset();
    F_MENU.reset();
    abertura.Soltar();
    ActiveSingleInst().Release();
    return resultado;
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything writes: a file-size limit is told as a full disk, never a silent end.
    Os::FalharGravacaoAlemDoLimite();
    // Before Qt or any thread may connect to a session bus that never answers.
    Ui::PrepareSessionBus();
    QApplication app(argc, argv);
    Os::UsarCaracteresUtf8();
    Ui::PrepareApplication();
    try {
        // Unit start-up order: system facts first, then the label arrays, before any window.
        InitSystemInfo();
        RegistrarRotulosEnumeracoes();
        RegistrarSingleInstTarvondo();
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QApplication::setApplicationName(SystemInfo.fAppName);
    ConfigurarLogPrograma(SystemInfo.fAppName);
    spdlog::info("{} {} em {} ({}), usuário {}, {} núcleos, pid {}", SystemInfo.fAppName.toStdString(),
                 SystemInfo.fAppVersion.toStdString(), SystemInfo.fHostName.toStdString(),
                 SystemInfo.fOSVersion.toStdString(), SystemInfo.fUserName.toStdString(), SystemInfo.fCPUCores,
                 SystemInfo.fProcessId);
    const PastaTravas::TPastaDaExecucao pastaTravas(PastaTravas::Escolher());
    // Before the engine maps its tables: one it cannot have in full ends the process by a signal.
    if (const QString impedimento = PastaTravas::Impedimento(); !impedimento.isEmpty()) {
        spdlog::error("O programa não inicia: {}", impedimento.toStdString());
        std::fprintf(stderr, "%s\n", impedimento.toUtf8().constData());
        Ui::Messages().Show({Ui::mtError, QString(), impedimento});
        return 1;
    }

    // A second start hands its parameters to the first and ends here, before any window.
    if (!ActiveSingleInst().CanStartApp()) return 0;
    // From the moment the program is ending a later start waits for its end: this one could no
    // longer bring a window forward. The last window is gone once "Sair" closes the main window.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, [] { ActiveSingleInst().Closing(); });

    // A logout or `kill` ends the program as "Sair" does: windows closed, the local file closed, the
    // instance lock released. The database engine's handlers, which would stop it under the open
    // windows, are taken off after its first attachment; during that one it is told not to stop, and
    // passes the signal on.
    Os::AoReceberSinalDeFim([](int sinal) {
        spdlog::info("Sinal {} recebido: o programa termina.", sinal);
        QApplication::closeAllWindows();
        Ui::Terminate();  // also when a window refuses to close
    });
    Fb::RecusarParadaPorSinal([] { Os::AnotarSinalDeFim(SIGTERM); });
    // At once, also while a call holds the interface thread; its thread may outlive the guard.
    Os::AoSolicitarFim(ActiveSingleInst().ClosingCall());
    // The callback above runs only once the interface thread is free: a call to a server that holds
    // it (the sign-in's login, a stock query, an order send) is stopped by the signal itself, and
    // the failure it leaves is no news to a user who is leaving.
    TRequest::InterruptAllWhen(&Os::FimSolicitado);
    Ui::SilenceMessagesWhen(&Os::FimSolicitado);

    // The threads of the start-up belong to this block: whatever leaves it, the windows' end or an
    // exception, ends them first; an exception then ends the program with its message.
    bool horaDeixada = false;
    int resultado = 1;
    try {
        // The embedded engine starts while the network time is asked for.
        BancoLocal::TAberturaAntecipada abertura;
        // Network time may wait for its servers: on a thread of its own, never holding the window.
        THoraDaRede hora(horaDeixada);
        // Another program on the local file, which the guard did not find (none can be had here, or
        // its files were removed under the running one): this one could only fail on the file under
        // a window of its own.
        if (abertura.ArquivoDeOutroPrograma()) {
            spdlog::warn("O banco de dados local está aberto por outro programa; este início desiste.");
            ActiveSingleInst().Release();
            Ui::Messages().Show({Ui::mtInformation, QString(), TSingleInst::TextoJaAberto});
            resultado = 0;
        } else {
            resultado = Executar(abertura);
        }
    } catch (...) {
        const QString erro = Ui::ExceptionMessage(std::current_exception());
        spdlog::error("O programa termina por uma falha: {}", erro.toStdString());
        std::fprintf(stderr, "%s\n", erro.toUtf8().constData());
        TAtualizacaoSistema::Interromper();
        ActiveSingleInst().Release();
        resultado = 1;
    }
    if (!horaDeixada && !TAtualizacaoSistema::EmCurso()) return resultado;
    // Still waiting for a time server or the update server: end without waiting for them (nothing
    // they hold needs saving; the update check writes nothing once interrupted). The lock folder
    // made for the run goes all the same.
    spdlog::default_logger()->flush();
    std::fflush(nullptr);
    std::quick_exit(resultado);
}
