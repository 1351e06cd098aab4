// The credit sheet's replies: listed, fetched, stored and opened.
#include "AbridorPreso.h"
#include "FichaFinanceiraFixture.h"
#include "LinhaTest.h"

#include <QTimer>

namespace {
// The real runner, counting the programs it started that have ended.
class TProcessosObservados : public Os::TProcessRunner {
public:
    void Iniciar(const QString &programa, const QStringList &argumentos, std::function<void(int)> aoTerminar) override
    {
        // The caller's callback runs before the code is recorded. Once Fins has grown, whatever
        // the window does about the result, such as showing a message, is already done, and a test
        // can check it without a second wait.
        Os::TProcessRunner::Iniciar(programa, argumentos, [this, aoTerminar = std::move(aoTerminar)](int codigo) {
            if (aoTerminar) aoTerminar(codigo);
            Fins.push_back(codigo);
        });
    }
    std::vector<int> Fins;
};
}  // namespace

class FichaFinanceiraRetornosTest : public FichaFinanceiraTest {
protected:
    // These tests read no send counter, so the database is left out of SetUp.
    bool ComBanco() const override { return false; }
};

TEST_F(FichaFinanceiraRetornosTest, RepliesAreStoredWithTheirSuffixAndAFailedOneListedBare)
{
    // The same three names, once with CRLF and a closing line break, once with bare LF and none.
    // Both must give three entries, with no stray carriage return in a name and no empty entry at
    // the end.
    for (const std::string lista : {"a.txt\r\nb.txt\r\nc.txt\r\n", "a.txt\nb.txt\nc.txt"}) {
        FMsgs->Clear();
        // Clearing on each pass means the counts after the loop cover the second pass alone: one
        // list request and three file requests.
        FBackend.Peer().ClearRequests();
        Listar(lista);
        // b.txt is left out on purpose, so the handler answers it with 404.
        Retornar({{"a.txt", {200, "primeiro", "text/plain", {}}}, {"c.txt", {200, "terceiro\r\n", "text/plain", {}}}});
        Verificar();
        // The suffix tells the two outcomes apart: a stored reply is listed under its file name
        // with .fic, a failed one under the bare name from the backend. One failure does not stop
        // the names after it.
        EXPECT_EQ(Lista(), (QStringList{QStringLiteral("a.txt.fic"), QStringLiteral("b.txt"), QStringLiteral("c.txt.fic")}));
        EXPECT_EQ(Ler(Retornos(QStringLiteral("a.txt.fic"))), "primeiro");
        // The line break at the end survives, so the body is stored byte for byte.
        EXPECT_EQ(Ler(Retornos(QStringLiteral("c.txt.fic"))), "terceiro\r\n");
        EXPECT_FALSE(QFile::exists(Retornos(QStringLiteral("b.txt.fic"))));
        // The closing message appears once per check, even though one of the three downloads
        // failed.
        ASSERT_EQ(Textos(), std::vector<std::string>{"Retorno do(s) pedido(s) baixado com sucesso..."});
        EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));
        EXPECT_TRUE(FFicha->memoRETORNO->toPlainText().endsWith(QStringLiteral(" Baixando o(s) retorno(s) ficha financeira...")));
        EXPECT_TRUE(FFicha->ButtonVERIFICARRETORNO->isEnabled());
    }
    const auto lista = Pedidos("GET", "/retorno/lista_arquivos");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].Query, "vencodigo=7");
    EXPECT_EQ(lista[0].Header("X-Tipo-Arquivo"), "FichaFinanceira");
    const auto arquivos = Pedidos("GET", "/retorno/arquivo");
    // The files are asked for in list order, which puts b.txt at index 1.
    ASSERT_EQ(arquivos.size(), 3u);
    EXPECT_EQ(arquivos[1].Query, "vencodigo=7&filename=b.txt");
    EXPECT_EQ(arquivos[1].Header("X-Tipo-Arquivo"), "FichaFinanceira");
}

// Guards the truncation of an existing file. Writing the 5 bytes of "curta" over the start of the
// 18 of "uma resposta longa" would leave "curtaesposta longa".
TEST_F(FichaFinanceiraRetornosTest, AShorterReplyReplacesALongerOne)
{
    Listar("a.txt");
    Retornar({{"a.txt", {200, "uma resposta longa", "text/plain", {}}}});
    Verificar();
    Retornar({{"a.txt", {200, "curta", "text/plain", {}}}});
    // The list was scripted once, so this second check relies on the same list being served again.
    Verificar();
    EXPECT_EQ(Ler(Retornos(QStringLiteral("a.txt.fic"))), "curta");
}

TEST_F(FichaFinanceiraRetornosTest, ReplyNamesThatAreNoPlainFileNameAreSkipped)
{
    // Five names, of which two are acceptable: "../x" and "a/b" carry a path separator, and the
    // last one has 101 characters, one over the limit.
    Listar("../x\na/b\na&b\nok#1\n" + std::string(101, 'n') + "\n");
    // The keys are the encoded forms, since Parametro returns the raw value. Sent unencoded, the &
    // would end the parameter after "a", and the # would start a URL fragment and cut the name to
    // "ok".
    Retornar({{"a%26b", {200, "e comercial", "text/plain", {}}}, {"ok%231", {200, "cerquilha", "text/plain", {}}}});
    Verificar();
    EXPECT_EQ(Lista(), (QStringList{QStringLiteral("a&b.fic"), QStringLiteral("ok#1.fic")}));
    EXPECT_EQ(Ler(Retornos(QStringLiteral("a&b.fic"))), "e comercial");
    EXPECT_EQ(Ler(Retornos(QStringLiteral("ok#1.fic"))), "cerquilha");
    // Where "../x" would land if it were joined to the replies folder, which lies directly below
    // WPATHEXE.
    EXPECT_FALSE(QFile::exists(FTela->WPATHEXE() + QStringLiteral("x.fic")));
    // QFile::exists is true for folders too, so this also rules out that "a/b" made a folder named
    // a.
    EXPECT_FALSE(QFile::exists(Retornos(QStringLiteral("a"))));
    const QStringList linhas = FFicha->memoRETORNO->toPlainText().split(QLatin1Char('\n'));
    // One line for the download itself, then one for each of the three refused names, in list
    // order.
    ASSERT_EQ(linhas.size(), 4);
    const QString recusas[] = {QStringLiteral("../x"), QStringLiteral("a/b"), QString(101, QLatin1Char('n'))};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(linhas[i + 1].endsWith(QStringLiteral(" Nome de arquivo de retorno recusado: ") + recusas[i]))
            << linhas[i + 1].toStdString();
    // Two requests for five names: a refused name is dropped before the backend is asked for it.
    EXPECT_EQ(Pedidos("GET", "/retorno/arquivo").size(), 2u);

    // The rule on its own, with the limit from both sides: 100 characters pass here, while the 101
    // above were refused. The parent folder, a backslash, a control character and the empty name
    // are refused as well.
    const struct {
        QString Nome;
        bool Valido;
    } casos[] = {{QStringLiteral("r0070000041.ret"), true}, {QString(100, QLatin1Char('a')), true},
                 {QStringLiteral(".."), false},          {QStringLiteral("a\\b"), false},
                 {QStringLiteral("a\tb"), false},        {QString(), false}};
    for (const auto &c : casos) EXPECT_EQ(TFFICHAFINAN::NomeRetornoValido(c.Nome), c.Valido) << c.Nome.toStdString();
}

TEST_F(FichaFinanceiraRetornosTest, NoReplies401AndTransportFailures)
{
    // 204 means there is nothing new, which is an answer and not an error, so the user gets a
    // message.
    Listar("", 204);
    Verificar();
    ASSERT_EQ(Textos(), std::vector<std::string>{"Não há novos arquivos de retorno no momento."});
    EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));

    // The reply requests log in again once, as the upload does.
    FMsgs->Clear();
    // The first request is refused with 401 and the repeated one gets the list, as if the login
    // had expired in between.
    FBackend.Peer().Script("GET", "/tarvondo/retorno/lista_arquivos", {{401, "", "text/plain", {}}, {200, "a.txt", "text/plain", {}}});
    Retornar({{"a.txt", {200, "x", "text/plain", {}}}});
    Verificar();
    EXPECT_EQ(Lista(), QStringList{QStringLiteral("a.txt.fic")});
    // SetUp clears the recorded requests after its own login, so the one counted here is the
    // renewed login.
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);

    FMsgs->Clear();
    // With nothing listening on the port, the request fails before there is an HTTP status.
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(PortaFechada()));
    Verificar();
    // This failure is told in the status line only: no message box, and the progress memo is
    // hidden again. The button must come back enabled so that the user can retry.
    EXPECT_TRUE(Textos().empty());
    EXPECT_FALSE(FFicha->memoRETORNO->isVisible());
    EXPECT_TRUE(FFicha->WSTATUS->text().contains(QStringLiteral(" ") + FTela->WPATHEXE()
                                                  + QStringLiteral(" erro ao receber o retorno dos pedidos. Erro: ")))
        << FFicha->WSTATUS->text().toStdString();
    EXPECT_TRUE(FFicha->ButtonVERIFICARRETORNO->isEnabled());
}

TEST_F(FichaFinanceiraRetornosTest, AStoredReplyOpensFromWhereItWasStored)
{
    Listar("a.txt\nb.txt");
    Retornar({{"a.txt", {200, "primeiro", "text/plain", {}}}});
    Verificar();
    FFicha->ListBox1->setCurrentRow(0);
    // Return on the list opens the current row, so the row has to be selected first.
    QTest::keyClick(FFicha->ListBox1, Qt::Key_Return);
    ASSERT_EQ(FAbridor->Abertos.size(), 1u);
    // The URL must point into the replies folder, the same place Verificar wrote to.
    EXPECT_EQ(FAbridor->Abertos[0], QUrl::fromLocalFile(Retornos(QStringLiteral("a.txt.fic"))));
    EXPECT_EQ(Ler(FAbridor->Abertos[0].toLocalFile()), "primeiro");

}

TEST_F(FichaFinanceiraRetornosTest, AReplyThatCannotBeOpenedSaysWhy)
{
    Listar("a.txt\nb.txt");
    Retornar({{"a.txt", {200, "primeiro", "text/plain", {}}}});
    Verificar();
    // Removed after the check, so row 0 still counts as stored although its file is gone. Row 1 is
    // b.txt, which got a 404. The two cases need different advice, hence the different messages.
    ASSERT_TRUE(QFile::remove(Retornos(QStringLiteral("a.txt.fic"))));
    const struct {
        int Linha;
        bool Enter;
        QString Mensagem;
    } casos[] = {
        // The download failed: there never was a file.
        {1, false, QStringLiteral("O retorno b.txt não foi baixado e não pode ser aberto. Clique em Verificar Retorno para baixá-lo novamente.")},
        {1, true, QStringLiteral("O retorno b.txt não foi baixado e não pode ser aberto. Clique em Verificar Retorno para baixá-lo novamente.")},
        // Stored, then taken away from the replies folder.
        {0, false, QStringLiteral("O arquivo de retorno %1 não foi encontrado.").arg(Retornos(QStringLiteral("a.txt.fic")))},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Linha, [&] {
        FMsgs->Clear();
        // Return acts on the current row, while the double-click signal carries its item.
        // Selecting the row serves both ways in.
        FFicha->ListBox1->setCurrentRow(c.Linha);
        if (c.Enter) QTest::keyClick(FFicha->ListBox1, Qt::Key_Return);
        else emit FFicha->ListBox1->itemDoubleClicked(FFicha->ListBox1->item(c.Linha));
        ASSERT_EQ(FMsgs->Count(), 1);
        EXPECT_EQ(FMsgs->Shown()[0].Text, c.Mensagem);
        EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));
        // The missing file is noticed before the opener is called, so nothing reaches the desktop.
        EXPECT_TRUE(FAbridor->Abertos.empty());
    });
}

// Opened for real: the desktop's program for the reply's type (a text) is started, and a desktop
// without one is told about.
TEST_F(FichaFinanceiraRetornosTest, AReplyNoProgramOfTheDesktopOpensSaysSo)
{
    Listar("a.txt");
    Retornar({{"a.txt", {200, "primeiro", "text/plain", {}}}});
    Verificar();
    const QString arquivo = Retornos(QStringLiteral("a.txt.fic"));

    // A desktop of its own: only the types database of the machine, no program yet.
    const QString desktop = TempFile(QStringLiteral("desktop"));
    for (const char *pasta : {"dados/applications", "sistema", "config", "configsistema"})
        ASSERT_TRUE(QDir().mkpath(desktop + QLatin1Char('/') + QLatin1String(pasta)));
    // XDG_DATA_DIRS is about to point away from the system folders, which would also hide the MIME
    // database. The link keeps it reachable, so the reply can still be recognised as text.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), desktop + QStringLiteral("/sistema/mime")));
    // Programs and defaults are looked up through these four variables, and a started program
    // inherits them. Pointing all four into the temporary folder keeps the programs installed on
    // the machine from changing the result.
    const std::pair<const char *, QString> ambiente[] = {{"XDG_DATA_HOME", desktop + QStringLiteral("/dados")},
                                                         {"XDG_DATA_DIRS", desktop + QStringLiteral("/sistema")},
                                                         {"XDG_CONFIG_HOME", desktop + QStringLiteral("/config")},
                                                         {"XDG_CONFIG_DIRS", desktop + QStringLiteral("/configsistema")}};
    std::vector<std::pair<const char *, QByteArray>> antes;
    for (const auto &[nome, valor] : ambiente) {
        // The old value must be read before it is overwritten.
        antes.emplace_back(nome, qgetenv(nome));
        qputenv(nome, valor.toUtf8());
    }
    // A destructor does the restoring because a failed ASSERT returns from the test early. A null
    // value means the variable was not set before, so it is unset again instead of being left
    // empty.
    struct TRestaura {
        std::vector<std::pair<const char *, QByteArray>> &Antes;
        ~TRestaura()
        {
            for (const auto &[nome, valor] : Antes) valor.isNull() ? qunsetenv(nome) : qputenv(nome, valor);
        }
    } restaura{antes};
    auto processos = std::make_shared<TProcessosObservados>();
    // TearDown still puts back the runner from before the fixture, so this one need not be undone
    // here.
    Os::SetProcessRunner(processos);
    FFicha->Abridor = std::make_shared<TAbridorDesktop>();

    // Opens the reply and waits until the desktop's opener has answered.
    const auto abrir = [&] {
        FMsgs->Clear();
        // The count is taken before the double-click, so an end left over from an earlier call is
        // not mistaken for this one. A false result means that nothing ended within 30 seconds.
        const size_t antes = processos->Fins.size();
        FFicha->ListBox1->setCurrentRow(0);
        emit FFicha->ListBox1->itemDoubleClicked(FFicha->ListBox1->item(0));
        return TestUi::WaitFor([&] { return processos->Fins.size() > antes; }, 30000);
    };
    ASSERT_TRUE(abrir()) << "the opener never ended";
    // No program is registered yet, so the opener ends with a failure code, and that code is what
    // leads to the message.
    EXPECT_NE(processos->Fins.back(), 0);
    ASSERT_EQ(FMsgs->Count(), 1);
    EXPECT_EQ(FMsgs->Shown()[0].Text, QStringLiteral("O arquivo de retorno %1 não pôde ser aberto: não há programa instalado "
                                                     "para abrir arquivos deste tipo.")
                                          .arg(arquivo));
    EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));

    // A text reader for the type: it gets the reply, and nothing is said.
    const QString marca = desktop + QStringLiteral("/aberto");
    const QString leitor = desktop + QStringLiteral("/leitor.sh");
    {
        // The reader is a script that writes its first argument to the marker file, which proves
        // which path it was given.
        QFile f(leitor);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$1\" > '" + marca.toUtf8() + "'\n");
        // Closed before it is run: this flushes the text, and Linux refuses to execute a file that
        // is still open for writing.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QFile entrada(desktop + QStringLiteral("/dados/applications/leitor-de-texto.desktop"));
        ASSERT_TRUE(entrada.open(QIODevice::WriteOnly));
        // %f is replaced by the path of the file to open. This entry only makes the reader known;
        // the mimeapps.list below makes it the default for text/plain. Both files are flushed when
        // their objects leave this block, before the second attempt.
        entrada.write("[Desktop Entry]\nType=Application\nName=Leitor\nExec=" + leitor.toUtf8() + " %f\nMimeType=text/plain;\n");
        QFile padrao(desktop + QStringLiteral("/config/mimeapps.list"));
        ASSERT_TRUE(padrao.open(QIODevice::WriteOnly));
        padrao.write("[Default Applications]\ntext/plain=leitor-de-texto.desktop\n");
    }
    ASSERT_TRUE(abrir()) << "the opener never ended";
    EXPECT_EQ(processos->Fins.back(), 0);
    EXPECT_EQ(FMsgs->Count(), 0);
    // The opener may end before the reader has written. Waiting for the line break, which echo
    // writes last, avoids reading half a line, and the "<ausente>" of a missing file never
    // matches.
    ASSERT_TRUE(TestUi::WaitFor([&] { return Ler(marca).endsWith('\n'); }));
    EXPECT_EQ(Ler(marca), arquivo.toUtf8() + '\n');
}

// An opener that never answers holds neither the window nor its events: the double-click returns
// while it runs, timers keep firing, and its failure is said once it ends.
TEST_F(FichaFinanceiraRetornosTest, AnOpenerThatNeverAnswersHoldsNotTheWindow)
{
    Listar("a.txt");
    Retornar({{"a.txt", {200, "primeiro", "text/plain", {}}}});
    Verificar();
    const QString arquivo = Retornos(QStringLiteral("a.txt.fic"));
    TAbridorPreso abridor(TempFile(QStringLiteral("desktop")));
    // The recording runner would start nothing, and this test needs a real process that stays
    // alive.
    Os::SetProcessRunner(nullptr);
    FFicha->Abridor = std::make_shared<TAbridorDesktop>();
    FMsgs->Clear();

    FFicha->ListBox1->setCurrentRow(0);
    emit FFicha->ListBox1->itemDoubleClicked(FFicha->ListBox1->item(0));
    // Checked right after the signal returns: had the handler waited for the process, the opener
    // would have ended by now.
    ASSERT_FALSE(abridor.Terminou()) << "the window waited for the opener to end";
    ASSERT_TRUE(TestUi::WaitFor([&] { return abridor.Iniciado(); }, 30000)) << "no opener started";
    EXPECT_EQ(abridor.Aberto(), arquivo);
    bool disparou = false;
    // A zero timer fires only when the event loop turns, so it shows that events are still handled
    // while the opener runs.
    QTimer::singleShot(0, FFicha.get(), [&] { disparou = true; });
    EXPECT_TRUE(TestUi::WaitFor([&] { return disparou; }, 30000)) << "the event loop stands still";
    EXPECT_FALSE(abridor.Terminou());
    EXPECT_EQ(FMsgs->Count(), 0);

    // From here the opener can end. Its failure is delivered through the event loop, so the
    // message has to be waited for.
    abridor.Soltar();
    ASSERT_TRUE(TestUi::WaitFor([&] { return FMsgs->Count() > 0; }, 30000)) << "the failure was never said";
    EXPECT_EQ(FMsgs->LastText(), QStringLiteral("O arquivo de retorno %1 não pôde ser aberto: não há programa instalado "
                                                "para abrir arquivos deste tipo.")
                                     .arg(arquivo));
    EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));
}
