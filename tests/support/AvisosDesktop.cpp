#include "AvisosDesktop.h"

#include <QApplication>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QVariant>

namespace TestUi {

TBarramentoSessao::TBarramentoSessao(const QString &pasta)
{
    const QString config = pasta + QStringLiteral("/barramento.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
        FFalha = QStringLiteral("cannot write ") + config;
        return;
    }
    // No <servicedir>: a name nobody owns is answered at once as unknown, never started.
    f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path=%1/bus</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                .arg(pasta.toHtmlEscaped())
                .toUtf8());
    f.close();
    FDaemon.setProcessChannelMode(QProcess::SeparateChannels);
    FDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!FDaemon.waitForStarted(10000)) {
        FFalha = QStringLiteral("dbus-daemon did not start: ") + FDaemon.errorString();
        return;
    }
    // It prints the address once it listens.
    QByteArray saida;
    const QDeadlineTimer prazo(30000);
    while (!saida.contains('\n') && !prazo.hasExpired() && FDaemon.state() == QProcess::Running) {
        FDaemon.waitForReadyRead(100);
        saida += FDaemon.readAllStandardOutput();
    }
    if (!saida.contains('\n')) {
        FFalha = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(FDaemon.readAllStandardError());
        return;
    }
    FEndereco = QString::fromUtf8(saida.left(saida.indexOf('\n'))).trimmed();
}

TBarramentoSessao::~TBarramentoSessao()
{
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(10000)) {
            FDaemon.kill();
            FDaemon.waitForFinished(10000);
        }
    }
}

class TServicoNotificacoes::TObjeto : public QDBusVirtualObject {
public:
    explicit TObjeto(bool recusa) : FRecusa(recusa) {}
    bool handleMessage(const QDBusMessage &m, const QDBusConnection &c) override
    {
        if (m.interface() != QStringLiteral("org.freedesktop.Notifications") || m.member() != QStringLiteral("Notify"))
            return false;
        const QVariantList a = m.arguments();
        if (a.size() != 8 || m.signature() != QStringLiteral("susssasa{sv}i")) {
            c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), m.signature()));
            return true;
        }
        Recebidas.push_back({a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                             a[5].toStringList(), a[7].toInt()});
        if (FRecusa)
            c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("recusada")));
        else
            c.send(m.createReply(QVariant::fromValue(static_cast<uint>(Recebidas.size()))));
        return true;
    }
    QString introspect(const QString &) const override { return QString(); }
    std::vector<TNotificacao> Recebidas;

private:
    const bool FRecusa;
};

TServicoNotificacoes::TServicoNotificacoes(const QString &endereco, bool recusa)
    : FObjeto(std::make_unique<TObjeto>(recusa)), FConexao(QStringLiteral("servico de notificacoes ") + endereco)
{
    QDBusConnection c = QDBusConnection::connectToBus(endereco, FConexao);
    FValido = c.isConnected() &&
              c.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), FObjeto.get()) &&
              c.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

TServicoNotificacoes::~TServicoNotificacoes()
{
    QDBusConnection c(FConexao);
    if (c.isConnected()) {
        c.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        c.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(FConexao);
}

const std::vector<TServicoNotificacoes::TNotificacao> &TServicoNotificacoes::Recebidas() const { return FObjeto->Recebidas; }

QWidget *JanelaAviso()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("JanelaAviso") && w->isVisible())
            return w;
    return nullptr;
}

int JanelasAviso()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->objectName() == QStringLiteral("JanelaAviso") && w->isVisible() ? 1 : 0;
    return n;
}

void FechaJanelaAviso()
{
    if (QWidget *w = JanelaAviso())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TVariavelAmbiente::TVariavelAmbiente(const char *nome, const std::optional<QByteArray> &valor) : FNome(nome)
{
    if (qEnvironmentVariableIsSet(nome))
        FAntes = qgetenv(nome);
    if (valor)
        qputenv(nome, *valor);
    else
        qunsetenv(nome);
}

TVariavelAmbiente::~TVariavelAmbiente()
{
    if (FAntes)
        qputenv(FNome, *FAntes);
    else
        qunsetenv(FNome);
}

}  // namespace TestUi
