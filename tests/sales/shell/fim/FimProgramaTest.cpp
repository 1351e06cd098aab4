// The real program told to end while its download waits on a backend that sends a byte now and
// then: it ends at once instead of waiting for the rest of the table, and its local file stays whole.
#include "../ProgramaReal.h"
#include "BackendPeer.h"
#include "ModeloBancoLocal.h"
#include "StreamPeer.h"
#include "TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {

class FimProgramaTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The program in a folder of its own, its local file beside it ready.
        ASSERT_TRUE(CopiarProgramaReal(TempFile(QStringLiteral("prog"))));
        QFile::setPermissions(TempFile(QStringLiteral("prog/tarvondo.dat")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void TearDown() override
    {
        if (FPrograma && FPrograma->state() != QProcess::NotRunning) {
            FPrograma->kill();
            FPrograma->waitForFinished(10000);
        }
    }
    QByteArray Log() const { return ReadFile(QStringLiteral("LoggerAPP.TARVONDO.log")); }
    std::string Pedidos()
    {
        std::string r = "auth:";
        for (const auto &q : FAutenticacao.Peer().Requests()) r += " " + q.Method + " " + q.Path;
        r += "\nbackend:";
        for (const auto &q : FBackend.Requests()) r += " " + q.Method + " " + q.Path;
        return r;
    }

    BackendPeer FAutenticacao;  // the login, and the public IP service
    StreamPeer FBackend;        // everything under /tarvondo
    std::unique_ptr<QProcess> FPrograma;
};

StreamReply Json(const nlohmann::json &o)
{
    StreamReply r;
    r.Body = o.dump();
    r.ContentType = "application/json";
    return r;
}

}  // namespace

TEST_F(FimProgramaTest, ATermWhileADownloadTricklesInEndsTheProgramAtOnce)
{
    const BackendPeer::Usuario u = BackendPeer::Vendedor();
    FAutenticacao.AddUsuario(u);
    FBackend.Script("/tarvondo/identificarUsuario", Json(u.Identificacao));
    FBackend.Script("/tarvondo/registrarAcesso", StreamReply::Text(200, ""));
    const std::string termo = "{\\rtf1\\ansi Termo de Uso\\par}";
    FBackend.Script("/tarvondo/termosDeUso", StreamReply::Text(200, termo));
    const QByteArray md5 = QCryptographicHash::hash(QByteArray::fromStdString(termo), QCryptographicHash::Md5).toHex().toUpper();
    FBackend.Script("/tarvondo/aceitarTermoDeUso/" + md5.toStdString(), StreamReply::Text(200, ""));
    // The first tables are not there; the products (no limit on the time of the whole download)
    // come a byte at a time: hours to their end.
    StreamReply gotejando;
    gotejando.Body = std::string(200000, 'x');
    gotejando.Headers = {{"X-DataHora-Sincronismo", "12/12/2026 10:00:00"}};
    gotejando.Piece = 1;
    gotejando.PauseEachPieceMs = 20;
    FBackend.Script("/tarvondo/produtos", gotejando);

    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                           "\nAutenticacao=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                           "\nServicoIP=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                           // No probe of the internet; no floor rate, so that only the end stops the table.
                           "\nProvaConexao=\nTaxaMinimaDownload=0\n";
    QProcessEnvironment ambiente;
    // The copy of the terms goes to the user's data folder: one of the test's.
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), TempFile(QStringLiteral("dados")));
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), TempFile(QStringLiteral("cache")));
    ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), qEnvironmentVariable("TV_CONDUTOR_PLUGINS"));
    ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_EMAIL"), QString::fromStdString(u.Email));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_SENHA"), QString::fromStdString(u.Senha));
    FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {}, ini, ambiente);
    ASSERT_TRUE(FPrograma->waitForStarted(10000));

    // Signed in, past the terms, and the download's call has begun to receive the products.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return FBackend.BytesSent("/tarvondo/produtos") > 0 || FPrograma->state() == QProcess::NotRunning;
    }, 120000)) << Log().toStdString() << Pedidos();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();

    ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
    // Limits only against a hang: the table would take hours, and a loaded machine takes seconds to
    // close an ASan build.
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << "still waiting for the table\n" << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_LT(FBackend.BytesSent("/tarvondo/produtos"), gotejando.Body.size());
    EXPECT_TRUE(Log().contains("Atualização interrompida.")) << Log().toStdString();

    // The local file opens as the next start finds it: the stopped step left no row.
    const QString arquivo = TempFile(QStringLiteral("prog/tarvondo.dat"));
    EXPECT_EQ(TestFb::QueryColumn(arquivo, QStringLiteral("SELECT COUNT(*) FROM SINCRONISMOS WHERE NOMETABELA = 'Produtos'")),
              std::vector<QString>{QStringLiteral("0")});
    EXPECT_EQ(TestFb::QueryColumn(arquivo, QStringLiteral("SELECT COUNT(*) FROM USUARIO")), std::vector<QString>{QStringLiteral("1")});
}
