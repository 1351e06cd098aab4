// A session bus that takes the connection and never answers, named by the environment as a Unix
// socket or a TCP address: the real program on a real X display comes to its sign-in all the same
// (Qt's accessibility waited for that bus with no end before the main window, TERM unheard), and a
// TERM ends it at every moment: while its start looks at the bus, and at the sign-in.
#include "../ProgramaReal.h"
#include "AvisosDesktop.h"
#include "LinhaTest.h"
#include "TelaVirtual.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <optional>

namespace {

class BarramentoMudoTest : public TempDirTest {};

}  // namespace

TEST_F(BarramentoMudoTest, ASessionBusThatNeverAnswersHoldsNeitherTheStartNorTheEnd)
{
    enum class TEndereco { Unix, Tcp };
    enum class TMomento { InicioOlha, Acesso };
    struct TCaso {
        const char *Descricao;
        TEndereco Endereco;
        TMomento Momento;
    };
    const TCaso casos[] = {
        {"a Unix socket, while the start looks at the bus", TEndereco::Unix, TMomento::InicioOlha},
        {"a Unix socket, at the sign-in", TEndereco::Unix, TMomento::Acesso},
        {"a TCP address, while the start looks at the bus", TEndereco::Tcp, TMomento::InicioOlha},
        {"a TCP address, at the sign-in", TEndereco::Tcp, TMomento::Acesso},
    };
    TestUi::TTelaVirtual tela;
    ASSERT_TRUE(tela.Valida()) << "no virtual display";
    int linha = 0;
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        const QString pasta = TempFile(QStringLiteral("linha%1").arg(++linha));
        ASSERT_TRUE(CopiarProgramaReal(pasta + QStringLiteral("/prog")));
        // Every connection held unanswered until the row is over.
        std::optional<TestUi::TBarramentoMudo> mudo;
        if (c.Endereco == TEndereco::Unix)
            mudo.emplace(pasta + QStringLiteral("/bus"), TestUi::TBarramentoMudo::TModo::Cala, 0);
        else
            mudo.emplace(TestUi::TBarramentoMudo::TTcp{}, TestUi::TBarramentoMudo::TModo::Cala, 0);
        ASSERT_TRUE(mudo->Valido());
        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        tela.NoAmbiente(ambiente);
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mudo->Endereco());
        auto p = IniciarProgramaReal(pasta + QStringLiteral("/prog/App.Tarvondo"), pasta, {}, {}, ambiente);
        const auto fim = qScopeGuard([&p] {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        });
        ASSERT_TRUE(p->waitForStarted(10000));
        const auto log = [&] {
            QFile f(pasta + QStringLiteral("/LoggerAPP.TARVONDO.log"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const bool chegou = QTest::qWaitFor([&] {
            if (p->state() == QProcess::NotRunning) return true;
            return c.Momento == TMomento::InicioOlha ? mudo->Aceitas() >= 1 : log().contains("Janela de acesso exibida.");
        }, 120000);
        ASSERT_TRUE(chegou && p->state() == QProcess::Running) << log().toStdString();
        // The sign-in came after the bus was met.
        EXPECT_GE(mudo->Aceitas(), 1);
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        // Limits only against a hang: a loaded machine takes seconds to close an ASan build.
        ASSERT_TRUE(p->waitForFinished(60000)) << "still up after TERM\n" << log().toStdString();
        if (c.Momento == TMomento::Acesso) {
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
    });
}
