#include "App.SingleInstance.h"

#include "Ui.Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QMetaObject>
#include <spdlog/spdlog.h>
#include <utility>

TSingleInst::TSingleInst() = default;
// The lock goes with this object, whoever still holds a Closing call.
TSingleInst::~TSingleInst() { Release(); }

QString TSingleInst::ChannelName() const
{
    // One instance per user: the channel's folder is only ever the user's own.
    QString nome = MainWindowClassName();
    nome.replace(QLatin1Char('/'), QLatin1Char('_'));
    return nome;
}

Os::TInstanceChannel &TSingleInst::Channel()
{
    std::lock_guard fim(FFim->M);
    if (!FFim->Channel) FFim->Channel = std::make_unique<Os::TInstanceChannel>(ChannelName(), Folder);
    return *FFim->Channel;
}

QByteArray TSingleInst::BuildBuffer(const QStringList &params)
{
    QByteArray b;
    for (const QString &p : params) b += p.toUtf8() + '\0';
    return b + '\0';
}

bool TSingleInst::CanStartApp()
{
    return CanStartApp(QCoreApplication::arguments().mid(1));
}

const QString TSingleInst::TextoAindaEncerrando =
    QStringLiteral("O programa ainda está sendo fechado. Aguarde alguns instantes e abra-o novamente.");
const QString TSingleInst::TextoJaAberto = QStringLiteral("O programa já está aberto.");
const QString TSingleInst::TextoAguardandoFim = QStringLiteral("O programa ainda está sendo fechado. Aguarde...");
const QString TSingleInst::TextoAguardandoInicio = QStringLiteral("O programa já está sendo aberto. Aguarde...");

bool TSingleInst::CanStartApp(const QStringList &params)
{
    const auto aindaEncerrando = [this] {
        spdlog::warn("A instância anterior do programa ainda está terminando; este início desiste.");
        CloseWaitNotice();
        Ui::Messages().Show({Ui::mtInformation, QString(), TextoAindaEncerrando});
        return false;
    };
    // Beside a live holder this one could only fail on the local file it holds.
    const auto jaAberto = [this] {
        spdlog::warn("Instância em execução não respondeu; este início desiste.");
        CloseWaitNotice();
        Ui::Messages().Show({Ui::mtInformation, QString(), TextoJaAberto});
        return false;
    };
    struct TFecharAviso {
        TSingleInst &G;
        ~TFecharAviso() { G.CloseWaitNotice(); }
    } fecharAviso{*this};
    const QDeadlineTimer avisar(NoticeAfterMs);
    const auto aoEsperar = [&](Os::TInstanceChannel::TEspera e) {
        if (avisar.hasExpired())
            ShowWaitNotice(e == Os::TInstanceChannel::EsperaFim ? TextoAguardandoFim : TextoAguardandoInicio);
    };
    if (Channel().FimMarcado()) spdlog::info("A instância anterior do programa está terminando: aguardando.");
    // A holder that begins to end while it is asked is waited for as one found ending; a few rounds
    // at most.
    for (int volta = 0; volta < 3; ++volta) {
        switch (Channel().Reivindicar(ListenerWaitMs, EndWaitMs, aoEsperar)) {
        case Os::TInstanceChannel::Dono:
            if (!Channel().SocketCabe())
                spdlog::info("O caminho do canal de instância {} passa de {} bytes, o limite de um socket local; o "
                             "canal é {}, sem arquivo.",
                             Channel().ArquivoSocket().toStdString(), Os::TInstanceChannel::MaxCaminhoSocket,
                             Channel().NomeAbstrato().toStdString());
            // Before any window or box of this start: a later start is answered from now on.
            Listen();
            return true;
        case Os::TInstanceChannel::SemTrava:
            spdlog::warn("Não foi possível criar a trava de instância em {}; o programa inicia assim mesmo.",
                         Channel().Pasta().isEmpty() ? std::string("nenhuma pasta própria do usuário")
                                                     : Channel().ArquivoTrava().toStdString());
            return true;
        case Os::TInstanceChannel::Isolado:
            return jaAberto();
        case Os::TInstanceChannel::Encerrando:
            return aindaEncerrando();
        case Os::TInstanceChannel::Conectado:
            break;
        }
        const bool entregue = ActivateRunningInstance(params);
        Channel().Desconectar();
        if (entregue) return false;
        // Refused by one that is ending, or has ended since: waited for in the next round.
        if (!Channel().FimMarcado() && Channel().TravaDeOutro()) return jaAberto();
    }
    return jaAberto();
}

bool TSingleInst::ActivateRunningInstance(const QStringList &params)
{
    const bool ok = params.isEmpty() || HandOverParams(params);
    if (!ok) return false;
    // Lets the running one take the focus on Wayland, where only the started process may give it.
    const auto r = Channel().Enviar({KindRestore, CopyDataIdentifier(), qgetenv("XDG_ACTIVATION_TOKEN")}, AnswerWaitMs);
    return !params.isEmpty() || r == 1u;
}

bool TSingleInst::HandOverParams(const QStringList &params)
{
    return Channel().Enviar({KindCopyData, CopyDataIdentifier(), BuildBuffer(params)}, AnswerWaitMs) == 1u;
}

void TSingleInst::Listen()
{
    Os::TInstanceChannel &canal = Channel();
    std::lock_guard fim(FFim->M);
    if (FFim->Closing) return;  // ending already: found no more
    if (!canal.Ouvir([this](const Os::TInstanceRequest &r) { return Receive(r); }))
        spdlog::warn("Não foi possível aguardar outras instâncias do programa em {}.", canal.EnderecoSocket().toStdString());
}

void TSingleInst::CreateParams(QWidget *mainWindow)
{
    FMainWindow = mainWindow;
    std::lock_guard recebidos(FReceived);
    FWindow = true;
    // After this window's own parameters, and before any that come later.
    if (!FPendingParams.isEmpty()) Deliver();
    if (FPendingRestore) Restore(*std::exchange(FPendingRestore, std::nullopt));
}

void TSingleInst::TFim::Fechar()
{
    std::lock_guard fim(M);
    if (Closing) return;
    Closing = true;
    if (Channel) Channel->Encerrar();
}

void TSingleInst::Closing() { FFim->Fechar(); }

std::function<void()> TSingleInst::ClosingCall() const
{
    return [fim = FFim] { fim->Fechar(); };
}

void TSingleInst::Release()
{
    std::lock_guard fim(FFim->M);
    if (FFim->Channel) FFim->Channel->Liberar();
}

void TSingleInst::Deliver()
{
    if (FDelivering) return;  // what is already on its way takes these too
    FDelivering = true;
    QMetaObject::invokeMethod(this, [this, fim = FFim] {
        // One at a time, in the order they came: what comes while one is shown waits for it.
        for (;;) {
            QString p;
            {
                std::lock_guard recebidos(FReceived);
                // No window left to show them over once the end has begun.
                if (FPendingParams.isEmpty() || fim->Closing) {
                    FPendingParams.clear();
                    FPendingBytes = 0;
                    FDelivering = false;
                    return;
                }
                p = FPendingParams.takeFirst();
                FPendingBytes -= p.toUtf8().size() + 1;
            }
            if (OnProcessParam) OnProcessParam(p);
        }
    }, Qt::QueuedConnection);
}

void TSingleInst::Restore(const QByteArray &activationToken)
{
    QMetaObject::invokeMethod(this, [this, activationToken, fim = FFim] {
        if (!fim->Closing) RestoreMainWindow(activationToken);
    }, Qt::QueuedConnection);
}

quint32 TSingleInst::Receive(const Os::TInstanceRequest &request)
{
    if (request.Tipo == KindCopyData) return ReceiveParams(request);
    if (request.Tipo == KindRestore && request.Identificador == CopyDataIdentifier()) {
        std::lock_guard recebidos(FReceived);
        if (FWindow)
            Restore(request.Dados);
        else
            FPendingRestore = request.Dados;
        return 1;
    }
    return 0;
}

quint32 TSingleInst::ReceiveParams(const Os::TInstanceRequest &request)
{
    if (request.Identificador != CopyDataIdentifier()) return 0;
    QStringList params;
    for (const QByteArray &p : request.Dados.split('\0')) {
        if (p.isEmpty()) break;
        params << QString::fromUtf8(p);
    }
    qsizetype bytes = 0;
    for (const QString &p : params) bytes += p.toUtf8().size() + 1;
    // Answered before anything is shown: the other process must not wait on a message box.
    std::lock_guard recebidos(FReceived);
    // What waits to be shown is bounded: beyond it the later start is told it was not taken.
    if (FPendingParams.size() + params.size() > MaxPendingParams || FPendingBytes + bytes > MaxPendingBytes) {
        spdlog::warn("Parâmetros recebidos de outra instância do programa recusados: {} já aguardam para ser mostrados.",
                     FPendingParams.size());
        return 0;
    }
    spdlog::info("Parâmetros recebidos de outra instância do programa: {}", params.size());
    FPendingParams += params;
    FPendingBytes += bytes;
    if (FWindow) Deliver();
    return 1;
}

void TSingleInst::ShowWaitNotice(const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || QThread::currentThread() != qApp->thread()) return;
    if (!FNotice) {
        FNotice = std::make_unique<QLabel>();
        QLabel *aviso = FNotice.get();
        aviso->setObjectName(QStringLiteral("AvisoEsperaInstancia"));
        aviso->setWindowTitle(QStringLiteral("App.Tarvondo"));
        aviso->setMargin(24);
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setTextFormat(Qt::PlainText);
    }
    QLabel *aviso = FNotice.get();
    if (aviso->text() != text) {
        aviso->setText(text);
        aviso->adjustSize();
        if (const QScreen *tela = QGuiApplication::primaryScreen())
            aviso->move(tela->availableGeometry().center() - aviso->rect().center());
    }
    if (!aviso->isVisible()) aviso->show();
    QCoreApplication::processEvents();
}

void TSingleInst::CloseWaitNotice() { FNotice.reset(); }

void TSingleInst::RestoreMainWindow(const QByteArray &activationToken)
{
    QWidget *w = FMainWindow;
    if (!w) return;
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    if (!w->isVisible()) w->show();
    if (!activationToken.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    w->raise();
    w->activateWindow();
}

namespace {

TSingleInstClass &Classe()
{
    static TSingleInstClass c;
    return c;
}

}  // namespace

TSingleInst &ActiveSingleInst()
{
    static std::unique_ptr<TSingleInst> inst = Classe() ? Classe()() : std::make_unique<TSingleInst>();
    return *inst;
}

void SetSingleInstClass(TSingleInstClass aClass) { Classe() = std::move(aClass); }
