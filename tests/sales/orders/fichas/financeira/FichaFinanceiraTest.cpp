// The credit sheet's request: its file, the upload and the e-mail.
#include "../FichaFinanceiraFixture.h"
#include "LinhaTest.h"

// Drives the credit sheet's sending through Enviar and checks what it leaves behind: the messages
// shown, the file in the working or the sent folder, the last number used and the requests that
// reached the backend. The switches on FTela pick the route before Enviar is called: with Servico
// off nothing is posted, and with Email on a question comes first. A request is written under the
// next number, delivered, and then moved to the sent folder. When delivery fails or is declined,
// the file stays in the working folder and the button stays enabled.
TEST_F(FichaFinanceiraTest, TheRequestFileIsWrittenAndMovedToTheSentFolder)
{
    FTela->Servico = false;
    EXPECT_EQ(FFicha->EditCODCLI->Text(), QStringLiteral("345"));
    EXPECT_EQ(FFicha->EditFONE->Text(), QStringLiteral("1333334444 / 1344445555"));
    Enviar();

    ASSERT_EQ(Textos(), (std::vector<std::string>{Sucesso1, Sucesso2}));
    for (const Ui::TMessage &m : FMsgs->Shown()) EXPECT_EQ(m.Caption, QStringLiteral("TarvONDO"));
    EXPECT_EQ(Ler(Enviados(Arquivo)), Conteudo);
    EXPECT_FALSE(QFile::exists(Trabalho(Arquivo)));
    // The waits of a successful send are recorded in order, so swapping them fails here too. A
    // failed upload records none.
    EXPECT_EQ(FEsperas, (std::vector<int>{2000, 1000}));
    EXPECT_EQ(UltEnv(), 41);
    EXPECT_TRUE(FBackend.Peer().Requests().empty());
}

// A request of the same name already among the sent ones is neither replaced nor lost.
TEST_F(FichaFinanceiraTest, ARequestWhoseNameWasSentBeforeStaysInTheWorkingFolder)
{
    FTela->Servico = false;
    // The occupied name is the one the coming send will build from seller 7 and number 41. Its
    // different content tells afterwards which of the two files lies in which folder.
    QFile antigo(Enviados(Arquivo));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
    antigo.close();
    Enviar();
    // The blocked move does not count as a failed send: both success messages are still expected,
    // and only the location of the new file differs.
    ASSERT_EQ(Textos(), (std::vector<std::string>{Sucesso1, Sucesso2}));
    EXPECT_EQ(Ler(Enviados(Arquivo)), "antigo");
    EXPECT_EQ(Ler(Trabalho(Arquivo)), Conteudo);
}

TEST_F(FichaFinanceiraTest, NamesPadTheSellerAndTheNumberAndRefuseALongSeller)
{
    // The name is r, the seller padded to three digits, the number padded to seven, then .fin: 7
    // and 41 give r, 007, 0000041. The second case has an eight-digit number, which widens the
    // name instead of losing a digit.
    EXPECT_EQ(TFFICHAFINAN::NomeArquivoSolicitacao(7, 41), QStringLiteral("r0070000041.fin"));
    EXPECT_EQ(TFFICHAFINAN::NomeArquivoSolicitacao(123, 12345678), QStringLiteral("r12312345678.fin"));

    // Cut to three digits, seller 1234 would write seller 123's files.
    Sessao().Usuario().SetCodigoVendedor(1234);
    Enviar();
    ASSERT_EQ(Textos().size(), 1u);
    EXPECT_EQ(Textos()[0], "Código do vendedor 1234 excede 3 dígitos e não pode ser usado no nome do arquivo. "
                           "Contacte o suporte ao sistema.");
    // The refusal must come before a number is used and before anything is written, so the last
    // number stays at 40 and the working folder holds no .fin file.
    EXPECT_EQ(UltEnv(), 40);
    EXPECT_TRUE(QDir(FTela->WPATHEXE()).entryList({QStringLiteral("*.fin")}).isEmpty());
    EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
}

TEST_F(FichaFinanceiraTest, TheUploadIsAMultipartFileWithItsName)
{
    Responder("POST", "/importacao/arquivos", {{200, "", "text/plain", {}}});
    Enviar();

    // The upload adds its own message ahead of the two that a send without upload also shows.
    ASSERT_EQ(Textos(), (std::vector<std::string>{"Ficha financeira enviada...", Sucesso1, Sucesso2}));
    EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));
    const auto p = Pedidos("POST", "/importacao/arquivos");
    ASSERT_EQ(p.size(), 1u);
    // The same name travels twice, in a request header and as the file name of the multipart part,
    // and the two must agree.
    EXPECT_EQ(p[0].Header("fileName"), Arquivo.toStdString());
    EXPECT_EQ(p[0].Header("X-App-Name"), "Tarvondo");
    ASSERT_EQ(p[0].Parts.size(), 1u);
    EXPECT_EQ(p[0].Parts[0].Name, "arquivo");
    EXPECT_EQ(p[0].Parts[0].FileName, Arquivo.toStdString());
    EXPECT_EQ(p[0].Parts[0].ContentType, "text/plain");
    EXPECT_EQ(p[0].Parts[0].Content, Conteudo.toStdString());
    EXPECT_EQ(Ler(Enviados(Arquivo)), Conteudo);
}

// Any answer used to count as delivered.
TEST_F(FichaFinanceiraTest, AnUploadAnsweredOtherThan200KeepsTheFile)
{
    // Motivo is the reason expected at the end of the status text: the HTTP status phrase when the
    // body is empty, the error member when the body is JSON. The 201 row shows that even another
    // success code counts as a failure.
    const struct {
        HttpReply Resposta;
        std::string Motivo;
    } casos[] = {
        {{500, "", "text/plain", {}}, "Internal Server Error"},
        {{201, "", "text/plain", {}}, "Created"},
        {{409, R"({"error":"arquivo repetido"})", "application/json", {}}, "arquivo repetido"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Motivo, [&] {
        FMsgs->Clear();
        // Taken before Enviar, while the number about to be used is still the last one plus one.
        // The five zeros leave room for exactly two digits: 41 gives 0000041.
        const QString nome = FTela->WPATHEXE() + QStringLiteral("r00700000%1.fin").arg(UltEnv() + 1);
        Responder("POST", "/importacao/arquivos", {c.Resposta});
        Enviar();
        ASSERT_EQ(Textos(), std::vector<std::string>{Falha});
        EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("TarvONDO"));
        EXPECT_TRUE(QFile::exists(nome));
        EXPECT_FALSE(FFicha->memoRETORNO->isVisible());
        EXPECT_TRUE(FFicha->WSTATUS->text().endsWith(QStringLiteral(" ") + nome
                                                     + QStringLiteral(" erro ao enviar este arquivo. Erro: ")
                                                     + QString::fromStdString(c.Motivo)))
            << FFicha->WSTATUS->text().toStdString();
        EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
        // The list is not cleared between rows, so it being empty shows that no row so far has
        // waited.
        EXPECT_TRUE(FEsperas.empty());
    });
    EXPECT_TRUE(QDir(FTela->WPATHENVIADOS()).entryList(QDir::Files).isEmpty());
}

TEST_F(FichaFinanceiraTest, AnUploadAnswered401LogsInAgainOnce)
{
    // The answers are served in order: the first post gets 401, and the repeated one gets 200.
    FBackend.Peer().Script("POST", "/tarvondo/importacao/arquivos", {{401, "", "text/plain", {}}, {200, "", "text/plain", {}}});
    Enviar();
    ASSERT_EQ(Textos(), (std::vector<std::string>{"Ficha financeira enviada...", Sucesso1, Sucesso2}));
    // Two posts around a single login, with the messages of an ordinary upload: the user does not
    // notice the repeat.
    EXPECT_EQ(Pedidos("POST", "/importacao/arquivos").size(), 2u);
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);
}

TEST_F(FichaFinanceiraTest, TheEMailQuestionDeclinedOrAccepted)
{
    FTela->Servico = false;
    FTela->Email = true;
    FConfig->Gravar(Configuracoes::EmailSuporte, QStringLiteral("suporte@distribuidora.com.br"));

    // The answer has to be queued before Enviar, because the question is asked and answered inside
    // that call.
    FMsgs->Answer(Ui::mrNo);
    Enviar();
    ASSERT_EQ(Textos(), std::vector<std::string>{"Deseja enviar por e-mail agora?"});
    EXPECT_EQ(FMsgs->Shown()[0].Buttons, Ui::mbYesNo);
    EXPECT_EQ(FMsgs->Shown()[0].Default, Ui::mbNo);
    // The file is written before the question is asked, so a No leaves it in the working folder
    // with no mail client started.
    EXPECT_TRUE(QFile::exists(Trabalho(Arquivo)));
    EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
    EXPECT_TRUE(FProcessos->Chamadas.empty());

    FMsgs->Clear();
    FMsgs->Answer(Ui::mrYes);
    Enviar();
    ASSERT_EQ(Textos(), (std::vector<std::string>{"Deseja enviar por e-mail agora?", Sucesso1, Sucesso2}));
    ASSERT_EQ(FProcessos->Chamadas.size(), 1u);
    // The declined send has already used up 41, so this one is 42.
    const QString segundo = QStringLiteral("r0070000042.fin");
    // The attachment is named by its path in the working folder although the file ends up among
    // the sent ones: the mail client is called before the move.
    EXPECT_EQ(FProcessos->Chamadas[0],
              (QStringList{QStringLiteral("xdg-email"), QStringLiteral("--utf8"), QStringLiteral("--subject"),
                           QStringLiteral("Tarvondo: AUTO PEÇAS RIO"), QStringLiteral("--body"),
                           QStringLiteral("solicitação ficha financeira via arquivo TXT"), QStringLiteral("--attach"),
                           Trabalho(segundo), QStringLiteral("mailto:suporte@distribuidora.com.br")}));
    EXPECT_TRUE(QFile::exists(Enviados(segundo)));

    // The mail client refusing it, and no mailbox set.
    for (const bool semCaixa : {false, true}) TestLinha::Rodar(semCaixa, [&] {
        FMsgs->Clear();
        FMsgs->Answer(Ui::mrYes);
        FProcessos->Resultado = -1;
        if (semCaixa) FConfig->Gravar(Configuracoes::EmailSuporte, QString());
        // A sent request leaves the button off until the sheet opens again.
        if (!semCaixa) {
            // Only the first row follows a successful send. The second follows a failure, which
            // leaves the button enabled, so the check would not hold there.
            ASSERT_FALSE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
        }
        FFicha->ButtonENVIARSOLICITACAO->setEnabled(true);
        Enviar();
        const std::vector<std::string> t = Textos();
        // A refusing mail client gives the question and the failure. A missing mailbox puts its
        // explanation between them, which makes three.
        ASSERT_EQ(t.size(), semCaixa ? 3u : 2u);
        if (semCaixa) {
            EXPECT_EQ(t[1], "O e-mail do suporte não está configurado: chave Suporte da seção [Email] em "
                                + FConfig->Arquivo().toStdString() + ".");
        }
        EXPECT_EQ(t.back(), Falha);
        EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
    });
    // One file from the declined question and one from each failing row. Number 42 was sent and
    // has left this folder.
    EXPECT_EQ(QDir(FTela->WPATHEXE()).entryList({QStringLiteral("*.fin")}).size(), 3);
}

// Reply names used to become paths and query text unchecked.
// Replies used to be stored in one folder and opened from another.
