// The terms of use against the loopback backend: the published digest, the download into the user's
// data folder and the acceptance, with USUARIO.ACEITOU_TERMOS read back from the local file.
#include "../../session/SessaoFixture.h"

#include "Tarvondo.ValidacaoTermoDeUso.h"
#include "UTermoUso.h"
#include "Ui.Messages.h"
#include "UiTest.h"
#include "LinhaTest.h"

#include <QCryptographicHash>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTextEdit>
#include <QWindow>
#include <QStandardPaths>
#include <optional>

namespace {
// The login of every sign-in in this file, and the key by which Aceitou finds the row in USUARIO.
const QString Email = QStringLiteral("ana@loja.com.br");
// Bytes as the backend sends them: line breaks and a byte that is no UTF-8.
const std::string Documento = std::string("{\\rtf1\\ansi Termo de Uso\\par\r\nCl\xe1usula 1\\par}\r\n");
// toHex yields lower case, so the upper-case form, which the acceptance path carries, is made
// here. Passing false gives the lower-case form, for the cases where the backend publishes it that
// way.
std::string Md5(const std::string &bytes, bool maiusculas = true)
{
    const QByteArray hex = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex();
    return (maiusculas ? hex.toUpper() : hex).toStdString();
}
HttpReply Json(const std::string &corpo, int status = 200) { return {status, corpo, "application/json"}; }
}  // namespace

// A signed-in seller with a data folder of its own for the test. The tests script the backend's
// replies, call TValidacaoTermosDeUso, and then look at the two things it leaves behind: the copy
// of the terms on disk (Copia) and the acceptance flag in the local file (Aceitou).
class TermosDeUsoTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        // The variable is saved and redirected before the sign-in and before any path is asked
        // for, because QStandardPaths reads it at each call. Otherwise the tests would write to
        // and delete from the real data folder of whoever runs them.
        FDadosAntes = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", TempFile(QStringLiteral("dados")).toUtf8());
        FBackend.AddUsuario(BackendPeer::Vendedor());
        CriarBanco();
        FAceitarRelogio = true;
        // A fatal failure here makes the test body be skipped, while TearDown still runs and puts
        // the variable back.
        ASSERT_TRUE(Sessao().AcessarApp(Email, QStringLiteral("s3nha"), true, nullptr));
    }
    void TearDown() override
    {
        // A variable that was unset comes back as an empty one, which QStandardPaths treats as
        // unset.
        qputenv("XDG_DATA_HOME", FDadosAntes);
        SessaoTest::TearDown();
    }
    // Creates the parent folder first, since open does not, and replaces what the file held. The
    // assertion returns only from this helper: the calling test goes on, already marked as failed.
    static void Gravar(const QString &arquivo, const std::string &bytes)
    {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(bytes));
    }
    // A missing copy gives nullopt and an empty file gives an empty string, so a test can tell
    // "nothing written" from "written empty". Compared with a plain string, nullopt is simply
    // unequal.
    static std::optional<std::string> Copia()
    {
        QFile f(TValidacaoTermosDeUso::ArquivoTermo());
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll().toStdString();
    }
    QString Aceitou() { return Valor(QStringLiteral("SELECT ACEITOU_TERMOS FROM USUARIO WHERE EMAIL = '%1'").arg(Email)); }
    // There is no WHERE, so the flag changes in every row of USUARIO.
    void SetAceitou(const char *v)
    {
        Exec({QStringLiteral("UPDATE USUARIO SET ACEITOU_TERMOS = '%1'").arg(QLatin1String(v))});
    }

    QByteArray FDadosAntes;
};

TEST_F(TermosDeUsoTest, TheCopyLivesInTheUsersDataFolder)
{
    EXPECT_EQ(TValidacaoTermosDeUso::ArquivoTermo(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("TERMOS DE USO TARVONDO.rtf")));
    // The slash at the end of the prefix keeps a sibling folder such as "dados2" from passing as
    // the redirected one.
    EXPECT_TRUE(TValidacaoTermosDeUso::ArquivoTermo().startsWith(TempFile(QStringLiteral("dados")) + QLatin1Char('/')));
}

TEST_F(TermosDeUsoTest, NewVersionDecidedFromThePublishedDigest)
{
    struct Caso {
        const char *Nome;
        bool CopiaLocal;             // a copy of Documento in the data folder
        bool CopiaNaPastaPrograma;   // a copy of Documento in the program folder
        HttpReply Resposta;
        // What ExisteNovoTermo must return.
        bool Novo;
        const char *AceitouDepois;   // the flag starts as 'SIM'
        bool Registrado;             // the Info line of a failed check
    };
    const std::string md5 = Md5(Documento);
    // Without a usable digest the answer is "nothing new", even when there is no local copy. The
    // row "status 500" carries a digest on purpose: with no copy it would count as new if the
    // status were ignored. A copy in the program folder gives the same result as no copy. Only the
    // reply that is not JSON is logged.
    const std::vector<Caso> casos = {
        {"sem copia", false, false, Json(R"({"hashMD5":")" + md5 + R"("})"), true, "NAO", false},
        {"mesmo digest", true, false, Json(R"({"hashMD5":")" + md5 + R"("})"), false, "SIM", false},
        {"digest em minusculas", true, false, Json(R"({"hashMD5":")" + Md5(Documento, false) + R"("})"), false, "SIM", false},
        {"outro digest", true, false, Json(R"({"hashMD5":"0123456789ABCDEF0123456789ABCDEF"})"), true, "NAO", false},
        {"hashMD5 vazio", true, false, Json(R"({"hashMD5":""})"), false, "SIM", false},
        {"hashMD5 ausente", false, false, Json(R"({"versao":3})"), false, "SIM", false},
        {"status 500", false, false, Json(R"({"hashMD5":"0123"})", 500), false, "SIM", false},
        {"copia so na pasta do programa", false, true, Json(R"({"hashMD5":")" + md5 + R"("})"), true, "NAO", false},
        {"resposta que nao e JSON", true, false, {200, "<html>erro</html>", "text/html"}, false, "SIM", true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // All rows share one fixture, so both places are emptied first; removing a file that is
        // not there does no harm.
        QFile::remove(TValidacaoTermosDeUso::ArquivoTermo());
        QFile::remove(SystemInfo.fAppPath + QStringLiteral("TERMOS DE USO TARVONDO.rtf"));
        if (c.CopiaLocal) Gravar(TValidacaoTermosDeUso::ArquivoTermo(), Documento);
        if (c.CopiaNaPastaPrograma) Gravar(SystemInfo.fAppPath + QStringLiteral("TERMOS DE USO TARVONDO.rtf"), Documento);
        // Starting from 'SIM' makes the reset to 'NAO' visible, and the cleared log makes the line
        // count belong to this row alone.
        SetAceitou("SIM");
        FLog->Limpar();
        FBackend.Peer().Script("GET", "/tarvondo/termosDeUso/hashMD5", {c.Resposta});

        EXPECT_EQ(TValidacaoTermosDeUso(Sessao()).ExisteNovoTermo(), c.Novo);

        EXPECT_EQ(Aceitou(), QString::fromLatin1(c.AceitouDepois));
        // A new version deletes the copy; otherwise it stays as it was.
        EXPECT_EQ(Copia().has_value(), c.CopiaLocal && !c.Novo);
        EXPECT_EQ(LinhasLog(spdlog::level::info, "Não foi possível verificar a existencia de novo termo de uso."),
                  c.Registrado ? 1 : 0);
    });
}

TEST_F(TermosDeUsoTest, AFailedCheckIsLoggedAndCountsAsNoNewVersion)
{
    // The backend's host is a port nobody listens on.
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(PortaFechada()));
    EXPECT_FALSE(TValidacaoTermosDeUso(Sessao()).ExisteNovoTermo());
    // Logged just like a reply that is not JSON, whereas a status 500 in the table above leaves no
    // line.
    EXPECT_EQ(LinhasLog(spdlog::level::info, "Não foi possível verificar a existencia de novo termo de uso."), 1);
}

TEST_F(TermosDeUsoTest, DownloadWritesTheBodyUnchangedAndARefusalWritesNothing)
{
    // The replies are served in order: the first call meets the 404, the second gets the document.
    FBackend.Peer().Script("GET", "/tarvondo/termosDeUso", {{404, "sem termo", "text/plain"}, {200, Documento, "application/rtf"}});
    TValidacaoTermosDeUso termos(Sessao());
    EXPECT_FALSE(termos.ObterTermoDeUso());
    // The body of a refusal must not reach the disk, where it would pass for the copy whose digest
    // is compared and accepted.
    EXPECT_FALSE(Copia().has_value());
    EXPECT_TRUE(termos.ObterTermoDeUso());
    // Compared byte by byte: a conversion to text on the way would alter the \xe1 or the line
    // breaks, and with them the digest.
    EXPECT_EQ(Copia(), Documento);
    // A second download overwrites the copy.
    FBackend.Peer().Script("GET", "/tarvondo/termosDeUso", {{200, "{\\rtf1 v2}", "application/rtf"}});
    EXPECT_TRUE(termos.ObterTermoDeUso());
    // The second body is shorter than the first, so a file that was not truncated would still show
    // the old tail.
    EXPECT_EQ(Copia(), std::string("{\\rtf1 v2}"));
}

TEST_F(TermosDeUsoTest, AcceptancePostsTheDigestOfTheCopy)
{
    Gravar(TValidacaoTermosDeUso::ArquivoTermo(), Documento);
    // The digest is part of the path, so these replies serve only a request that names exactly the
    // bytes of the copy, in upper case.
    const std::string caminho = "/tarvondo/aceitarTermoDeUso/" + Md5(Documento);
    FBackend.Peer().Script("POST", caminho, {{409, "Termo expirado", "text/plain"}, {200, "", "text/plain"}});
    SetAceitou("NAO");
    TValidacaoTermosDeUso termos(Sessao());

    EXPECT_FALSE(termos.AceitarTermo());
    // The body of the refusal becomes the reason, and the flag stays as it was.
    EXPECT_EQ(termos.MotivoRecusa(), QStringLiteral("Termo expirado"));
    EXPECT_EQ(Aceitou(), QStringLiteral("NAO"));

    EXPECT_TRUE(termos.AceitarTermo());
    // The same object is used again, so the reason of the earlier refusal must be cleared by the
    // success.
    EXPECT_EQ(termos.MotivoRecusa(), QString());
    EXPECT_EQ(Aceitou(), QStringLiteral("SIM"));
    const auto pedidos = FBackend.Pedidos("POST", caminho);
    // Fatal, because the second request is read by index just below.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].Body, "");
    EXPECT_EQ(pedidos[1].Header("Authorization"), "Bearer " + FBackend.UltimoToken());
}

// Follows one whole round: check, download, acceptance, then the check of the next start. The
// digest is published in lower case while the acceptance posts it in upper case; a comparison that
// minded the case would find a new version at each start, delete the copy and ask again.
TEST_F(TermosDeUsoTest, ALowerCasePublishedDigestAsksOnlyOnce)
{
    FBackend.Peer().Script("GET", "/tarvondo/termosDeUso/hashMD5", {Json(R"({"hashMD5":")" + Md5(Documento, false) + R"("})")});
    FBackend.Peer().Script("GET", "/tarvondo/termosDeUso", {{200, Documento, "application/rtf"}});
    FBackend.Peer().Script("POST", "/tarvondo/aceitarTermoDeUso/" + Md5(Documento), {{200, "", "text/plain"}});
    {
        TValidacaoTermosDeUso termos(Sessao());
        // Each step needs the one before it, so a failure ends the test here.
        ASSERT_TRUE(termos.ExisteNovoTermo());
        ASSERT_TRUE(termos.ObterTermoDeUso());
        ASSERT_TRUE(termos.AceitarTermo());
    }
    // The next start: same publication, nothing new, the copy and the acceptance stay.
    EXPECT_FALSE(TValidacaoTermosDeUso(Sessao()).ExisteNovoTermo());
    EXPECT_EQ(Copia(), Documento);
    EXPECT_EQ(Aceitou(), QStringLiteral("SIM"));
    // The count is by whole path: the two digest checks go to the longer hashMD5 path and are not
    // part of it.
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/termosDeUso"), 1);
}

// Adds a scripted message service, so the form's message boxes are recorded in FMensagens instead
// of waiting for a person.
class TermoUsoViewTest : public TermosDeUsoTest {
protected:
    void SetUp() override
    {
        TermosDeUsoTest::SetUp();
        FMensagens = std::make_shared<Ui::TScriptedMessageService>();
        FServico = std::make_unique<Ui::TScopedMessageService>(FMensagens);
    }
    void TearDown() override
    {
        // Dropped before the base class takes the session down, the reverse of the order in SetUp.
        FServico.reset();
        TermosDeUsoTest::TearDown();
    }
    // Searches the form's whole tree by type and object name and gives null when nothing fits, so
    // the names used in the tests must follow the form's.
    template <class W>
    static W *Filho(QWidget &f, const char *nome)
    {
        return f.findChild<W *>(QString::fromLatin1(nome));
    }
    std::shared_ptr<Ui::TScriptedMessageService> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FServico;
};

TEST_F(TermoUsoViewTest, AMissingCopyIsDownloadedAndOnlyARecordedAcceptanceCloses)
{
    FBackend.Peer().Script("GET", "/tarvondo/termosDeUso", {{200, Documento, "application/rtf"}});
    FBackend.Peer().Script("POST", "/tarvondo/aceitarTermoDeUso/" + Md5(Documento),
                           {{409, "Termo expirado", "text/plain"}, {200, "", "text/plain"}});
    SetAceitou("NAO");
    TFormTermoUso form(nullptr, true, Sessao());
    TestUi::TModalScript script;
    // Registered before ShowModal, which returns only when the form closes; the handler is what
    // works the form meanwhile.
    script.On<TFormTermoUso>([&](TFormTermoUso &f) {
        EXPECT_TRUE(Filho<QWidget>(f, "painelAceitarTermo")->isVisible());
        EXPECT_TRUE(Filho<QTextEdit>(f, "TermoUso")->toPlainText().startsWith(QStringLiteral("Termo de Uso")));
        auto *caixa = Filho<QCheckBox>(f, "CheckBoxTermoUso");
        auto *aceitar = Filho<QPushButton>(f, "BotaoAceitar");
        EXPECT_FALSE(aceitar->isEnabled());
        // Three clicks on the box: ticked, cleared, ticked again. The button must follow it both
        // ways.
        caixa->click();
        EXPECT_TRUE(aceitar->isEnabled());
        caixa->click();
        EXPECT_FALSE(aceitar->isEnabled());
        caixa->click();
        // Meets the 409: the form stays open, shows the reason and leaves the flag alone. The next
        // click gets the 200 and closes the form with mrOk.
        aceitar->click();
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(FMensagens->Count(), 1);
        EXPECT_EQ(FMensagens->LastText(), QStringLiteral("O aceite do termo de uso não foi registrado: Termo expirado"));
        EXPECT_EQ(Aceitou(), QStringLiteral("NAO"));
        aceitar->click();
    });
    EXPECT_EQ(Ui::ShowModal(form), Ui::mrOk);
    EXPECT_EQ(Aceitou(), QStringLiteral("SIM"));
    EXPECT_EQ(Copia(), Documento);
}

TEST_F(TermoUsoViewTest, TermsNeverShownCannotBeAccepted)
{
    FBackend.Peer().Script("GET", "/tarvondo/termosDeUso", {{503, "fora do ar", "text/plain"}});
    TFormTermoUso form(nullptr, true, Sessao());
    TestUi::TModalScript script;
    script.On<TFormTermoUso>([&](TFormTermoUso &f) {
        EXPECT_TRUE(Filho<QTextEdit>(f, "TermoUso")->toPlainText().isEmpty());
        // Ticking the box is not enough when no text was loaded.
        Filho<QCheckBox>(f, "CheckBoxTermoUso")->click();
        EXPECT_FALSE(Filho<QPushButton>(f, "BotaoAceitar")->isEnabled());
        Filho<QPushButton>(f, "BotaoCancelar")->click();
    });
    EXPECT_EQ(Ui::ShowModal(form), Ui::mrCancel);
    // The missing file is reported once control is back in the event loop.
    EXPECT_TRUE(TestUi::WaitFor([&] { return FMensagens->Count() == 1; }));
    EXPECT_TRUE(FMensagens->LastText().contains(QStringLiteral("TERMOS DE USO TARVONDO.rtf")));
    // Searches for the path without its digest, so an acceptance of any content would be caught.
    for (const HttpRecordedRequest &r : FBackend.Peer().Requests())
        EXPECT_EQ(r.Path.find("/tarvondo/aceitarTermoDeUso"), std::string::npos);
}

TEST_F(TermoUsoViewTest, TheSettingsViewShowsTheTermsAndChangesNothing)
{
    Gravar(TValidacaoTermosDeUso::ArquivoTermo(), Documento);
    SetAceitou("NAO");
    TFormTermoUso form(nullptr, false, Sessao());
    TestUi::TModalScript script;
    script.On<TFormTermoUso>([&](TFormTermoUso &f) {
        EXPECT_FALSE(Filho<QWidget>(f, "painelAceitarTermo")->isVisible());
        EXPECT_TRUE(Filho<QTextEdit>(f, "TermoUso")->toPlainText().startsWith(QStringLiteral("Termo de Uso")));
        f.close();
    });
    // Closing the reading view must not look like an acceptance to the caller.
    EXPECT_NE(Ui::ShowModal(form), Ui::mrOk);
    EXPECT_EQ(Aceitou(), QStringLiteral("NAO"));
    EXPECT_EQ(Copia(), Documento);
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/termosDeUso"), 0);
    EXPECT_EQ(FMensagens->Count(), 0);
}

// The window's title bar names the program and the terms, as the other account windows name theirs,
// whether acceptance is asked or the terms are only read.
TEST_F(TermoUsoViewTest, TheTitleBarNamesTheProgramAndTheTerms)
{
    // With the copy in place the form has no need of a download, so no reply is scripted.
    Gravar(TValidacaoTermosDeUso::ArquivoTermo(), Documento);
    for (const bool aceitar : {true, false}) TestLinha::Rodar(aceitar ? "acceptance asked" : "read only", [&] {
        TFormTermoUso form(nullptr, aceitar, Sessao());
        QString titulo, tituloJanela;
        TestUi::TModalScript script;
        script.On<TFormTermoUso>([&](TFormTermoUso &f) {
            titulo = f.windowTitle();
            // The native window exists only once the form is shown, hence the reading inside the
            // handler. Without one the title stays empty and the comparison below fails instead of
            // a null pointer being followed.
            tituloJanela = f.windowHandle() ? f.windowHandle()->title() : QString();
            f.reject();
        });
        Ui::ShowModal(form);
        EXPECT_EQ(titulo, QStringLiteral("Tarvondo - Termo de Uso"));
        EXPECT_EQ(tituloJanela, QStringLiteral("Tarvondo - Termo de Uso"));
    });
}
