/*
 * Takes the updater through its stages with real files and a scripted server. DownloadAtualizacao
 * reads list, package and signature and leaves the checked program in prog/Updates;
 * AplicarAtualizacao puts it in place of the installed one, keeps that one as ".old" and asks for
 * a restart; TReiniciaApp does the restart through a shell script that waits for the old process.
 * A test that applies has to download successfully first, in the same folder. Results are read
 * from the files, the peer's requests, the scripted messages and the log text. The last two tests
 * run real processes and wait for a file that the restarted program writes.
 */
#include "AtualizacaoFixture.h"
#include "Os.Processo.h"
#include "Tarvondo.PastaTravas.h"
#include "Tarvondo.ReiniciaApp.h"
#include "LinhaTest.h"

#include <QProcess>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

using namespace AtualizacaoTeste;

// An entry counts if its name is equal, case included, and its stamp is a whole number later than
// Versao. The first entry of that name decides alone: with Versao - 1 first and Versao + 9 second,
// nothing is downloaded.
TEST_F(AtualizacaoTest, OnlyTheFirstEntryOfTheApplicationWithALaterStampCounts)
{
    const QByteArray pacote = Zip({{"App.Tarvondo", ProgramaNovo}});
    const std::string v = std::to_string(Versao);
    struct Caso {
        const char *Nome;
        std::string Lista;
        bool Baixa;
    };
    const Caso casos[] = {
        {"equal stamp", Lista("[" + Entrada("App.Tarvondo", v) + "]"), false},
        {"later stamp", Lista("[" + Entrada("App.Tarvondo", std::to_string(Versao + 1)) + "]"), true},
        {"earlier stamp", Lista("[" + Entrada("App.Tarvondo", std::to_string(Versao - 1)) + "]"), false},
        {"two entries: the first counts",
         Lista("[" + Entrada("App.Tarvondo", std::to_string(Versao - 1)) + "," + Entrada("App.Tarvondo", std::to_string(Versao + 9)) + "]"), false},
        {"another name first", Lista("[" + Entrada("Outro", "1") + "," + Entrada("App.Tarvondo", std::to_string(Versao + 1)) + "]"), true},
        {"another case", Lista("[" + Entrada("app.tarvondo", std::to_string(Versao + 1)) + "]"), false},
        {"windows name", Lista("[" + Entrada("App.Tarvondo.exe", std::to_string(Versao + 1)) + "]"), false},
        {"empty array", "[]", false},
        {"no updates", R"({"x":[]})", false},
        {"timeStamp text", Lista(R"([{"application":"App.Tarvondo","timeStamp":"x"}])"), false},
        {"timeStamp fraction", Lista(R"([{"application":"App.Tarvondo","timeStamp":1.5}])"), false},
        {"application number", Lista(R"([{"application":3,"timeStamp":1800000000}])"), false},
        {"not JSON", "<html>", false},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The rows share one fixture. Without this, the program extracted by "later stamp" would
        // still be there for "earlier stamp", which expects none.
        QDir(TempFile(QStringLiteral("prog/Updates"))).removeRecursively();
        Peer.ClearRequests();
        const int64_t publicado = Versao + 1;
        Publicar(publicado, pacote);
        // Replaces the good list that Publicar has just scripted. Package and signature stay valid
        // for Versao + 1, so only the list can make a row fail.
        Peer.Script("GET", "/downloads/appsUpdate.json", {{200, c.Lista, "application/json"}});
        EXPECT_EQ(TAtualizacaoSistema::DownloadAtualizacao(Config()), c.Baixa);
        EXPECT_EQ(QFile::exists(TempFile(QStringLiteral("prog/Updates/App.Tarvondo"))), c.Baixa);
        // A refused list must not even cause a request for the package; a missing file alone would
        // not show that.
        EXPECT_EQ(Pedidos("/downloads/App.Tarvondo.zip"), c.Baixa ? 1 : 0);
    });
}

TEST_F(AtualizacaoTest, AVerifiedPackageIsExtractedExecutableWithBasicAuthentication)
{
    Anteriores();
    // The program is the second entry, so it has to be found by its name and not by its position.
    Publicar(Versao + 60, Zip({{"LEIAME.txt", "x"}, {"App.Tarvondo", ProgramaNovo}}));
    ASSERT_TRUE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
    EXPECT_EQ(ReadFile(QStringLiteral("prog/Updates/App.Tarvondo")), ProgramaNovo);
    // An entry that libzip makes from memory carries no execute permission, so the bit has to be
    // set when the program is extracted.
    EXPECT_TRUE(QFileInfo(TempFile(QStringLiteral("prog/Updates/App.Tarvondo"))).isExecutable());
    EXPECT_FALSE(QFile::exists(TempFile(QStringLiteral("prog/Updates/LEIAME.txt"))));
    // A zip file with entries starts with these two letters. The text that Anteriores wrote there
    // does not, so the package kept is the new one.
    EXPECT_TRUE(ReadFile(QStringLiteral("prog/App.Tarvondo.zip")).startsWith("PK"));
    const auto pedidos = Peer.Requests();
    // List, package and signature, one request each. The header check below covers all three.
    ASSERT_EQ(pedidos.size(), 3u);
    const std::string auth = "Basic " + QByteArray("Tarvondo:Senha#Secreta9").toBase64().toStdString();
    for (const auto &r : pedidos) EXPECT_EQ(r.Header("Authorization"), auth) << r.Path;
    EXPECT_EQ(FLog.str().find("Senha#Secreta9"), std::string::npos) << FLog.str();
}

// Each row spoils one thing about the published update. Whatever is wrong, the download has to be
// refused before any file of the earlier update is overwritten.
TEST_F(AtualizacaoTest, ARefusedPackageLeavesEarlierFilesAlone)
{
    const QByteArray bom = Zip({{"App.Tarvondo", ProgramaNovo}});
    struct Caso {
        const char *Nome;
        std::function<void()> Prepara;
    };
    const Caso casos[] = {
        {"bad signature", [&] {
             // Comes first in the row because it scripts a good signature; the later Script call
             // for the same path takes its place.
             Publicar(Versao + 1, bom);
             QByteArray sig = Assinar(Chaves.Privada, TAtualizacaoSistema::MensagemAssinada(QStringLiteral("App.Tarvondo"), Versao + 1, bom));
             // Flips one bit of the sixth byte. The signature keeps its 64 bytes, so it fails in
             // the verification itself and not in a check of its length.
             sig[5] = static_cast<char>(sig[5] ^ 1);
             Peer.Script("GET", "/downloads/App.Tarvondo.zip.sig", {{200, sig.toStdString()}});
         }},
        {"signed by another key", [&] {
             Publicar(Versao + 1, bom);
             // The message is the right one, but the key pair is made on the spot and its public
             // half is not the one in the settings.
             const QByteArray sig = Assinar(NovasChaves().Privada, TAtualizacaoSistema::MensagemAssinada(QStringLiteral("App.Tarvondo"), Versao + 1, bom));
             Peer.Script("GET", "/downloads/App.Tarvondo.zip.sig", {{200, sig.toStdString()}});
         }},
        {"older package replayed under a later stamp", [&] { Publicar(Versao + 1, bom, Versao - 100); }},
        {"no signature", [&] { Publicar(Versao + 1, bom); Peer.Script("GET", "/downloads/App.Tarvondo.zip.sig", {{404, ""}}); }},
        {"missing entry", [&] { Publicar(Versao + 1, Zip({{"Outro", ProgramaNovo}})); }},
        {"entry in a folder", [&] { Publicar(Versao + 1, Zip({{"bin/App.Tarvondo", ProgramaNovo}})); }},
        {"entry ../x", [&] { Publicar(Versao + 1, Zip({{"../x", ProgramaNovo}})); }},
        {"not a zip", [&] { Publicar(Versao + 1, "isto nao e zip"); }},
        {"404 on the package", [&] { Publicar(Versao + 1, bom); Peer.Script("GET", "/downloads/App.Tarvondo.zip", {{404, "nao"}}); }},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Written again for each row, so that damage done by one row does not show up as a failure
        // of the next.
        Anteriores();
        c.Prepara();
        EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
        AnterioresIntactos();
        // The two places where "../x" would land: here if joined to prog/, in prog/ if joined to
        // prog/Updates/.
        EXPECT_FALSE(QFile::exists(TempFile(QStringLiteral("x"))));
        EXPECT_FALSE(QFile::exists(TempFile(QStringLiteral("prog/x"))));
    });
    // The log gathers the text of all the rows, so this asks only that at least one of them
    // reported the signature.
    EXPECT_NE(FLog.str().find("assinatura do pacote App.Tarvondo.zip"), std::string::npos);
    EXPECT_EQ(FLog.str().find("Senha#Secreta9"), std::string::npos);
}

TEST_F(AtualizacaoTest, NoRequestWithoutHostKeyOrHttps)
{
    Publicar(Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    // Taken afresh from Config() before each of the three cases, so that just one setting is wrong
    // at a time.
    TAtualizacaoConfig c = Config();
    c.Host.clear();
    EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(c));
    c = Config();
    c.Host = QStringLiteral("http://example.org");
    EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(c));
    // The text is what proves this refusal: the peer would see no request for another host in any
    // case.
    EXPECT_NE(FLog.str().find("servidor http://example.org recusado"), std::string::npos) << FLog.str();
    c = Config();
    c.ChavePublica.clear();
    EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(c));
    EXPECT_NE(FLog.str().find("nenhuma chave pública"), std::string::npos);
    EXPECT_TRUE(Peer.Requests().empty());
}

TEST_F(AtualizacaoTest, AProgramFolderThatCannotBeWrittenDownloadsNothingAndSaysSoOnce)
{
    Publicar(Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    TAtualizacaoConfig c = Config();
    // A missing folder stops root too, whom read-only permission bits would not stop.
    c.PastaPrograma = TempFile(QStringLiteral("nao-existe/"));
    EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(c));
    // The same call again, as a program that checks from time to time would make it. It is refused
    // again but adds no second message.
    EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(c));
    EXPECT_TRUE(Peer.Requests().empty());
    const std::string log = FLog.str();
    const auto primeira = log.find("não pode ser gravada; nada é baixado.");
    ASSERT_NE(primeira, std::string::npos) << log;
    // Starts one character past the first match, so it can find only a second occurrence.
    EXPECT_EQ(log.find("não pode ser gravada", primeira + 1), std::string::npos);
    // The default pattern of spdlog writes the level in brackets, which shows that the captured
    // text has a line of level info.
    EXPECT_NE(log.find("[info]"), std::string::npos);
}

TEST_F(AtualizacaoTest, ApplyingPutsTheNewProgramInPlaceAndRestarts)
{
    Publicar(Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    ASSERT_TRUE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    // Catches the messages for as long as it is in scope, so that they can be counted. A
    // successful update shows none.
    Ui::TScopedMessageService escopo(mensagens);
    ASSERT_TRUE(TAtualizacaoSistema::AplicarAtualizacao(Config()));
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), ProgramaNovo);
    EXPECT_TRUE(QFileInfo(TempFile(QStringLiteral("prog/App.Tarvondo"))).isExecutable());
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo.old")), Programa);
    EXPECT_EQ(Reinicios, 1);
    EXPECT_EQ(mensagens->Count(), 0);
}

TEST_F(AtualizacaoTest, AFailureAtAnyStepLeavesARunnableProgram)
{
    Publicar(Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    ASSERT_TRUE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
    // Whatever step is reached, a start at that moment finds the whole old program.
    const auto inteiro = [this] {
        EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), Programa);
        EXPECT_TRUE(QFileInfo(TempFile(QStringLiteral("prog/App.Tarvondo"))).isExecutable());
    };
    // The names are those the updater passes to AntesDe before its steps; false from the hook
    // makes that step fail. With "copiar" as `falho`, the hook answers false for that name and
    // true for the others. The one download above serves all the rows, so a failed attempt must
    // leave prog/Updates usable.
    for (const char *falho : {"copiar", "guardar antigo", "renomear novo"}) TestLinha::Rodar(falho, [&] {
        auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService escopo(mensagens);
        TAtualizacaoConfig c = Config();
        c.AntesDe = [&](const char *passo) {
            // Runs before each step reached, "renomear novo" included. The old program therefore
            // has to stay at its path while ".old" is made: moving it away first would leave a
            // moment with nothing to start.
            inteiro();
            return std::string(passo) != falho;
        };
        EXPECT_FALSE(TAtualizacaoSistema::AplicarAtualizacao(c));
        inteiro();
        // The half-way copy must not outlive a failed attempt, whichever step stopped it.
        EXPECT_FALSE(QFile::exists(TempFile(QStringLiteral("prog/App.Tarvondo.novo"))));
        // Asserted, not just expected, because the next line reads the last message and needs one
        // to exist.
        ASSERT_EQ(mensagens->Count(), 1);
        EXPECT_TRUE(mensagens->LastText().startsWith(QStringLiteral("Não foi possível aplicar a atualização: ")));
        EXPECT_EQ(Reinicios, 0);
    });
    // A changed file in "Updates" is not the verified one.
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    // Changed after the download approved it. The earlier success says nothing about these bytes,
    // so the file has to be compared again when it is applied.
    WriteFile(QStringLiteral("prog/Updates/App.Tarvondo"), "#!/bin/sh\necho trocado\n");
    EXPECT_FALSE(TAtualizacaoSistema::AplicarAtualizacao(Config()));
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), Programa);
    EXPECT_EQ(mensagens->LastText(), QStringLiteral("Não foi possível aplicar a atualização: o programa baixado não confere com o pacote verificado."));
}

TEST_F(AtualizacaoTest, ARestartThatDoesNotStartKeepsTheProgramRunningWithAMessage)
{
    Publicar(Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    ASSERT_TRUE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    ReiniciarOk = false;
    // False here does not mean that nothing changed: the files are already swapped, and only the
    // message tells this case from a failed installation.
    EXPECT_FALSE(TAtualizacaoSistema::AplicarAtualizacao(Config()));
    // The new program is in place: only the restart is missing, and the user is told so.
    EXPECT_EQ(mensagens->LastText(), QStringLiteral("A atualização foi instalada, mas o programa não pôde ser reiniciado; feche-o e abra-o de novo."));
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), ProgramaNovo);
    EXPECT_TRUE(QFileInfo(TempFile(QStringLiteral("prog/App.Tarvondo"))).isExecutable());
    // "Atualizar agora" again only restarts: the previous program stays in ".old".
    ReiniciarOk = true;
    // Swapping a second time would copy the new program over ".old" and lose the only copy of the
    // previous one.
    EXPECT_TRUE(TAtualizacaoSistema::AplicarAtualizacao(Config()));
    // The refused attempt counts too: one call with ReiniciarOk false and one with it true.
    EXPECT_EQ(Reinicios, 2);
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo.old")), Programa);
    EXPECT_EQ(mensagens->Count(), 1);

    // The script itself cannot be written: nothing ends.
    bool encerrado = false;
    // The callback is what ends the running program. It must not be called unless a script has
    // been started to take over, or the user would be left with no program at all.
    EXPECT_FALSE(TReiniciaApp::Executar(TempFile(QStringLiteral("prog/App.Tarvondo")), TempFile(QStringLiteral("nao-existe")), 1,
                                        [&] { encerrado = true; }));
    EXPECT_FALSE(encerrado);

    // The script does not start: nothing ends either.
    struct TRecusa : Os::IProcessRunner {
        // Program and arguments in one list, so that the whole command can be compared at once.
        QStringList Pedido;
        int Executar(const QString &, const QStringList &) override { return -1; }
        // Plays a system that cannot start the process, and notes what was asked of it.
        bool IniciarSeparado(const QString &p, const QStringList &a, const QString &) override
        {
            Pedido = QStringList{p} + a;
            return false;
        }
    };
    auto recusa = std::make_shared<TRecusa>();
    // The runner is shared by the whole process, so the former one is put back below. Only an
    // EXPECT stands in between: a failed ASSERT would return early and leave this runner to later
    // tests.
    auto anterior = Os::SetProcessRunner(recusa);
    EXPECT_FALSE(TReiniciaApp::Executar(TempFile(QStringLiteral("prog/App.Tarvondo")), TempFile(QStringLiteral("prog")), 1,
                                        [&] { encerrado = true; }));
    Os::SetProcessRunner(anterior);
    EXPECT_FALSE(encerrado);
    // The script is given to /bin/sh as an argument, so it needs no execute permission of its own.
    EXPECT_EQ(recusa->Pedido, (QStringList{QStringLiteral("/bin/sh"), TempFile(QStringLiteral("prog/restart.sh"))}));
}

// Checks the text alone, without starting anything. The loop makes at most 300 rounds of 0.1 s,
// which gives the 30 s, and then goes on even if the process is still there. It also stops at
// state Z: a process that has ended but was not yet collected by its parent keeps its /proc
// folder, and waiting for that to vanish could use up the whole time.
TEST(ReiniciaApp, ScriptWaitsForTheOldProcessThenStartsTheProgram)
{
    // Both paths stand in single quotes, where the shell leaves blanks and $x alone. A quote in
    // the path has to close the string, stand escaped and open it again: it's becomes it'\''s.
    EXPECT_EQ(TReiniciaApp::TextoScript(QStringLiteral("/opt/a b/$x/it's"), QStringLiteral("/opt/a b/$x"), 4321),
              QStringLiteral("#!/bin/sh\n"
                             "# Starts the program again once process 4321 has ended (waits at most 30 s).\n"
                             "n=0\n"
                             "while [ $n -lt 300 ] && [ -e /proc/4321 ] && ! grep -qs ') Z ' /proc/4321/stat; do\n"
                             "  sleep 0.1\n"
                             "  n=$((n + 1))\n"
                             "done\n"
                             "cd '/opt/a b/$x' || exit 1\n"
                             "exec '/opt/a b/$x/it'\\''s'\n"));
}

TEST_F(AtualizacaoTest, TheProgramComesBackAfterALingeringOldProcessInAFolderWithABlankAndDollar)
{
    const QString pasta = TempFile(QStringLiteral("a b/$x"));
    QDir().mkpath(pasta);
    QProcess velho;  // the old process, still ending for five seconds
    // Long enough for a program started too early to find it alive, and well below the script's
    // limit of 30 s.
    velho.start(QStringLiteral("sleep"), {QStringLiteral("5")});
    ASSERT_TRUE(velho.waitForStarted());
    const QString programa = pasta + QStringLiteral("/App.Tarvondo");
    {
        // This program records what it sees when it starts: "vivo" if the old process has a state
        // other than Z or X, "fim" if it has ended or is gone. The block closes the file, and so
        // flushes it, before anything tries to run it.
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One read of the process's state: a test of its folder and then a read of its state
        // could see it reaped in between and take the failed read for a live process.
        f.write(QStringLiteral("#!/bin/sh\nif grep -qsE '\\) [^ZX] ' /proc/%1/stat; then echo vivo > voltou; else echo fim > voltou; fi\n")
                    .arg(velho.processId()).toUtf8());
    }
    QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    bool encerrado = false;
    ASSERT_TRUE(TReiniciaApp::Executar(programa, pasta, velho.processId(), [&] { encerrado = true; }));
    // Already true when Executar returns, with the old process still sleeping: the waiting is done
    // by the script and not by the caller, which has to end for the script to go on.
    EXPECT_TRUE(encerrado);
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/restart.sh")));
    // The line whole, not only begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(QStringLiteral("a b/$x/voltou")).endsWith('\n'); }, 20000));
    EXPECT_EQ(ReadFile(QStringLiteral("a b/$x/voltou")), QByteArray("fim\n"));
    velho.waitForFinished();
}

// With no folder of the user's own, the engine's locks go to a folder made for the run, named in the
// run's environment. The restart's script and the program it starts got that environment, and the
// new run took the name that the old one removed at its end. Now no program the run starts gets it.
TEST_F(AtualizacaoTest, TheRestartedProgramIsNotHandedTheLockFolderMadeForTheOldRun)
{
    // A null QByteArray marks a variable that was not set, as distinct from one set to an empty
    // text; the first is unset again at the end, the second put back.
    std::vector<std::pair<const char *, QByteArray>> antes;
    for (const char *v : {"FIREBIRD_LOCK", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"})
        antes.emplace_back(v, qEnvironmentVariableIsSet(v) ? qgetenv(v) : QByteArray());
    // Restores in its destructor, so the environment also comes back when an ASSERT leaves the
    // test early. Declared before `daExecucao`, it is destroyed after it, and the lock folder is
    // still cleared up under the test's own environment.
    struct TDevolver {
        std::vector<std::pair<const char *, QByteArray>> &Antes;
        ~TDevolver()
        {
            for (const auto &[v, valor] : Antes)
                if (valor.isNull()) qunsetenv(v);
                else qputenv(v, valor);
        }
    } devolver{antes};
    // No folder anywhere of the user's own: every place under a file.
    WriteFile(QStringLiteral("arquivo"), "");
    QDir().mkpath(TempFile(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(TempFile(QStringLiteral("tmp"))));
    qunsetenv("FIREBIRD_LOCK");
    // "arquivo" is a plain file, so no folder can be made below it, not even by root. Only TMPDIR
    // is left as a usable place.
    for (const char *v : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) qputenv(v, QFile::encodeName(TempFile(QStringLiteral("arquivo/x"))));
    const passwd *pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    // Without a usable XDG_RUNTIME_DIR, Qt falls back to a folder "runtime-<user>" in the
    // temporary folder. A plain file of that name closes this way as well.
    WriteFile(QStringLiteral("tmp/runtime-") + QString::fromLocal8Bit(pw->pw_name), "");
    // Has to come after the changes above, since the choice depends on them. It lives to the end
    // of the test, so FIREBIRD_LOCK is set in this process while the program is being started.
    const PastaTravas::TPastaDaExecucao daExecucao(PastaTravas::Escolher());
    ASSERT_TRUE(qEnvironmentVariable("FIREBIRD_LOCK").startsWith(TempFile(QStringLiteral("tmp/App.Tarvondo-firebird-"))))
        << qEnvironmentVariable("FIREBIRD_LOCK").toStdString();

    const QString programa = TempFile(QStringLiteral("prog/App.Tarvondo"));
    // The form without a colon gives "nenhuma" only if the variable is unset; one set to empty
    // would give an empty line. The text is written under another name and then renamed, so once
    // "recebida" exists it is whole.
    WriteFile(QStringLiteral("prog/App.Tarvondo"), "#!/bin/sh\necho \"${FIREBIRD_LOCK-nenhuma}\" > recebida.tmp && mv recebida.tmp recebida\n");
    QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess velho;  // the old process, ended
    velho.start(QStringLiteral("true"), {});
    // Also collects the process, so its /proc folder is gone and the script's loop ends at its
    // first test.
    ASSERT_TRUE(velho.waitForFinished());
    ASSERT_TRUE(TReiniciaApp::Executar(programa, TempFile(QStringLiteral("prog")), velho.processId(), {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(TempFile(QStringLiteral("prog/recebida"))); }, 20000));
    EXPECT_EQ(ReadFile(QStringLiteral("prog/recebida")), QByteArray("nenhuma\n"));
}
