// The list-report engine: its settings row, where the pages go, the one-shot requests, the progress
// window and the settings dialog.
#include "RelatorioFixture.h"
#include "LinhaTest.h"

namespace {

// ParteDoNome takes what follows the first hyphen, trimmed, or the whole name when there is none:
// "A - B - C" gives "B - C". NomeArquivoPdf adds the date, the time and .PDF to that part, so a
// name with nothing after its hyphen still gets a file name, made of the stamp alone.
TEST(RelatorioNomes, TitleAndPdfNameFromTheReportName)
{
    // A fixed moment makes the stamp predictable: 7 March 2026, 9:05 becomes 20260307_0905, with
    // month, day and hour padded to two digits.
    const TDateTime quando = Rtl::EncodeDate(2026, 3, 7) + Rtl::EncodeTime(9, 5, 0, 0);
    const struct {
        const char *Nome, *Titulo, *Pdf;
    } casos[] = {
        {"FCORREIO - LISTAGEM DE CORREIO INTERNO", "LISTAGEM DE CORREIO INTERNO", "LISTAGEM DE CORREIO INTERNO_20260307_0905.PDF"},
        {"SEM HIFEN", "SEM HIFEN", "SEM HIFEN_20260307_0905.PDF"},
        {"A - B - C", "B - C", "B - C_20260307_0905.PDF"},
        {"X-  ", "", "_20260307_0905.PDF"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        EXPECT_EQ(ParteDoNome(QString::fromUtf8(c.Nome), 100), QString::fromUtf8(c.Titulo));
        EXPECT_EQ(NomeArquivoPdf(QString::fromUtf8(c.Nome), quando), QString::fromUtf8(c.Pdf));
    });
    // At most 60 characters after the hyphen, then trimmed.
    const QString longo = QStringLiteral("R -") + QString(59, QLatin1Char('A')) + QStringLiteral(" BBBB");
    // After the hyphen come 59 letters, a space and BBBB. The cut at 60 keeps the space as the
    // last character and the trim then removes it, leaving 59 letters. Trimming before the cut
    // would leave a blank in front of the underscore.
    EXPECT_EQ(NomeArquivoPdf(longo, quando), QString(59, QLatin1Char('A')) + QStringLiteral("_20260307_0905.PDF"));
}

// Two listings of the same report run against an empty CFGREL. The first finds no row and inserts
// one from its arguments; the second passes another size and orientation, and the row must win
// over them.
TEST_F(Relatorio, FirstListingInsertsTheRowLaterOnesKeepIt)
{
    TestUi::TModalScript roteiro;
    QString arquivo1 = TempFile(QStringLiteral("um.pdf")), arquivo2 = TempFile(QStringLiteral("dois.pdf"));
    // The new row names no printer and does not hide the preview, so each listing opens the
    // options window. One handler is queued per listing, each with its own file, so that both PDFs
    // can be inspected afterwards.
    for (const QString &arquivo : {arquivo1, arquivo2})
        roteiro.On<TOpcoesImpressao>([arquivo](TOpcoesImpressao &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Opções de impressão"));
            d.rbArquivo->setChecked(true);
            d.editArquivo->setText(arquivo);
            d.btnOK->click();
        });
    const QString nome = QStringLiteral("FCORREIO - LISTAGEM DE CORREIO INTERNO");
    // The name goes in lower case and the row must hold it in capitals. The 9 becomes TAMANHOFONTE
    // and the 0 becomes PAISAGEM.
    F_REL->GeraRelatorio(&Origem, QStringLiteral("fcorreio - listagem de correio interno"), QStringLiteral("Relatorio"),
                         9, 0, {}, {});
    // WConfigurado tells whether the row was already there: false after the listing that inserted
    // it, true after the next one.
    EXPECT_FALSE(F_REL->WConfigurado);
    // The columns are joined into one string so a single comparison covers the defaults of the
    // row. LOCALIMP needs the COALESCE because it is NULL here, and in SQL a NULL operand would
    // turn the whole concatenation into NULL.
    EXPECT_EQ(ColunaPrincipal(QStringLiteral(
                  "SELECT EMPCODIGO || '|' || DESCRICAO || '|' || TAMANHOPAPEL || '|' || MARGEM || '|' || TAMANHOFONTE || '|' || "
                  "ORIENTACAO || '|' || EXIBEDATAHORA || EXIBELOGO || EXIBECABECEMP || EXIBENRPAG || EXIBENOMEREL || "
                  "EXIBEUSUARIO || '|' || OCULTAPREVIA || '|' || CORFONTE || '|' || COALESCE(LOCALIMP, '-') FROM CFGREL")),
              std::vector<QString>{QStringLiteral("1|") + nome + QStringLiteral("|A4|1|9|PAISAGEM|SIMSIMSIMSIMSIMSIM|NAO|PRETO|-")});
    // Size 12 and orientation 1 differ from the stored values on purpose. Had they been written or
    // used, the row would no longer read 9PAISAGEM and WTAMANHOFONTE would not be 9 at the end.
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 12, 1, {}, {});
    EXPECT_TRUE(F_REL->WConfigurado);
    EXPECT_EQ(ColunaPrincipal(QStringLiteral("SELECT TAMANHOFONTE || ORIENTACAO FROM CFGREL")),
              std::vector<QString>{QStringLiteral("9PAISAGEM")});
    EXPECT_EQ(Origem.Chamadas, 2);
    EXPECT_EQ(roteiro.Pending(), 0);
    // The stored row holds: A4 landscape both times, the body in the stored size.
    for (const QString &a : {arquivo1, arquivo2}) {
        // A4 is 595 by 842 points upright, so the larger number first means the page is lying on
        // its side.
        const QString info = PdfInfo(Le(a));
        EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << info.toStdString();
    }
    EXPECT_EQ(F_REL->WTAMANHOFONTE, 9);
}

// Each case writes one CFGREL row, runs a listing and checks where the pages went. LOCALIMP,
// OCULTAPREVIA and ImpressaoAuto together choose between printing directly, previewing with a
// question, and opening the options window.
TEST_F(Relatorio, OutputByTheFirstMatchingRow)
{
    const QString nome = QStringLiteral("REL - SAIDA");
    const QString titulo = QStringLiteral("Relatório ERP Quva - ") + nome;
    // One listing and its expected outcome. Colunas and Valores are SQL text for the row and must
    // match in number and order; Copias is compared with each job, so it has no effect in a case
    // that prints nothing.
    struct TCaso {
        const char *Descricao;
        QString Colunas, Valores;
        // Copied into F_REL->ImpressaoAuto before the listing. With it, a row that has a printer
        // and asks for the preview prints straight away.
        bool Auto;
        std::vector<bool> Respostas;  // to the printing question
        // Registers a handler for each window the case should open. It is left empty where no
        // window may appear.
        std::function<void(TestUi::TModalScript &)> Janelas;
        std::vector<QString> Impressoras;  // printer of each job
        int Copias;
        int Perguntas;
        QString EmUsoDepois = QStringLiteral("LASER");  // a printer chosen in its dialog stays in use
    };
    // Builds the script for a preview whose two buttons must be shown or hidden as given. The
    // flags are captured by value because the returned function runs long after this call has
    // ended.
    const auto previa = [](bool imprime, bool salva) {
        return [imprime, salva](TestUi::TModalScript &r) {
            r.On<Report::TPrevia>([imprime, salva](Report::TPrevia &p) {
                EXPECT_EQ(p.windowTitle(), QStringLiteral("Visualizador de relatório - REL - SAIDA"));
                EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
                // isVisibleTo asks about the button relative to the preview, so the result
                // reflects the hiding of the button and not whether the window itself is on the
                // screen yet.
                EXPECT_EQ(p.BotaoImprimir()->isVisibleTo(&p), imprime);
                EXPECT_EQ(p.BotaoSalvar()->isVisibleTo(&p), salva);
                p.accept();
            });
        };
    };
    // Builds the script for the options window. The pointer to member says which radio button to
    // tick, and depois adds the handlers of whatever that choice opens next.
    const auto opcoes = [](QRadioButton *TOpcoesImpressao::*botao, std::function<void(TestUi::TModalScript &)> depois) {
        return [botao, depois](TestUi::TModalScript &r) {
            r.On<TOpcoesImpressao>([botao](TOpcoesImpressao &d) {
                (d.*botao)->setChecked(true);
                d.btnOK->click();
            });
            // Added after the options handler, in the order in which the windows open. An empty
            // function means that no further scripted window follows.
            if (depois) depois(r);
        };
    };
    // The second and third cases store the same row, MATRICIAL with the preview on, and differ in
    // Auto: one prints without a window, the other previews and prints after Sim. NULL and an
    // unknown text such as TAL in OCULTAPREVIA both lead to the options window.
    const std::vector<TCaso> casos = {
        {"printer set, no preview: direct, printer put back", "LOCALIMP, OCULTAPREVIA, QTDECOPIAS", "'MATRICIAL', 'SIM', 3",
         false, {}, {}, {QStringLiteral("MATRICIAL")}, 3, 0},
        {"printer set, preview on, automatic: direct", "LOCALIMP, OCULTAPREVIA", "'MATRICIAL', 'NAO'", true, {}, {},
         {QStringLiteral("MATRICIAL")}, 1, 0},
        {"printer set, preview: Sim prints", "LOCALIMP, OCULTAPREVIA", "'MATRICIAL', 'NAO'", false, {true},
         previa(true, true), {QStringLiteral("MATRICIAL")}, 1, 1},
        {"printer set, preview: Não prints nothing", "LOCALIMP, OCULTAPREVIA, NAOIMPPREV, NAOSALVARPREV",
         "'MATRICIAL', 'NAO', 'SIM', 'SIM'", false, {false}, previa(false, false), {}, 0, 1},
        {"no printer, no preview: the printer in use", "OCULTAPREVIA", "'SIM'", false, {}, {}, {QStringLiteral("LASER")}, 1, 0},
        {"no printer, preview: setup, then preview", "OCULTAPREVIA", "'NAO'", false, {},
         opcoes(&TOpcoesImpressao::rbPrevia, previa(true, true)), {}, 0, 0},
        {"otherwise (NULL): setup, printer through its dialog", "", "", false, {},
         opcoes(&TOpcoesImpressao::rbImpressora, {}), {QStringLiteral("MATRICIAL")}, 1, 0, QStringLiteral("MATRICIAL")},
        {"otherwise (other text): setup cancelled prints nothing", "OCULTAPREVIA", "'TAL'", false, {},
         [](TestUi::TModalScript &r) { r.On<TOpcoesImpressao>([](TOpcoesImpressao &d) { d.btnCancelar->click(); }); },
         {}, 0, 0},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        // The cases share one report name, so the row of the previous case has to go before the
        // next is written.
        Principal({QStringLiteral("DELETE FROM CFGREL")});
        Configura(nome, c.Colunas, c.Valores);
        Impressoras->Trabalhos.clear();
        // LASER is in use at the start while the rows name MATRICIAL, so a job's printer shows
        // whether it came from the row or from the one in use.
        Impressoras->EmUso = QStringLiteral("LASER");
        Servicos->Chamadas.clear();
        // Answers are queued beforehand because the question is asked inside GeraRelatorio, which
        // has returned by the time the test could react.
        for (bool r : c.Respostas) Servicos->Responde(r);
        {
            TestUi::TModalScript roteiro;
            if (c.Janelas) c.Janelas(roteiro);
            F_REL->ImpressaoAuto = c.Auto;
            F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
            // A handler still pending means that an expected window never opened.
            EXPECT_EQ(roteiro.Pending(), 0);
        }
        std::vector<QString> usadas;
        for (const auto &t : Impressoras->Trabalhos) {
            usadas.push_back(t.Impressora);
            EXPECT_EQ(t.Copias, c.Copias);
            EXPECT_EQ(t.Titulo, titulo);
            EXPECT_TRUE(PdfTexto(Le(t.Arquivo)).contains(QStringLiteral("LINHA2 V2")));
        }
        // The loop above checks nothing when there are no jobs, so this comparison is what demands
        // the right number of them, and none after a refusal or a cancelled setup.
        EXPECT_EQ(usadas, c.Impressoras);
        // Printing to the row's printer is a temporary switch: the job goes to MATRICIAL and LASER
        // is in use again afterwards. A printer picked through the options window remains.
        EXPECT_EQ(Impressoras->Atual(), c.EmUsoDepois);
        // ImpressaoAuto serves one listing. If it stayed set, the next report would skip its
        // preview unasked.
        EXPECT_FALSE(F_REL->ImpressaoAuto);
        const auto mensagens = Servicos->Mensagens();
        ASSERT_EQ(static_cast<int>(mensagens.size()), c.Perguntas);
        for (const auto &m : mensagens) {
            EXPECT_EQ(m.Texto, QStringLiteral("Deseja enviar para a impressora?"));
            EXPECT_EQ(m.Titulo, QStringLiteral("Imprimir na impressora"));
            EXPECT_EQ(m.Especie, QLatin1Char('Q'));
            EXPECT_EQ(m.Botoes, (TBotoesMensagem{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoNao}));
        }
    });
}

// Both preview buttons are pressed while the preview is open, and the question that follows is
// answered with no, so the one job counted at the end can only come from the print button.
TEST_F(Relatorio, PreviewButtonsPrintAndSave)
{
    const QString nome = QStringLiteral("REL - PREVIA");
    Configura(nome, QStringLiteral("LOCALIMP, OCULTAPREVIA"), QStringLiteral("'LASER', 'NAO'"));
    const QString salvo = TempFile(QStringLiteral("salvo.pdf"));
    TestUi::TModalScript roteiro;
    // The save button opens the file dialog while this handler is still running, so the
    // QFileDialog handler below has to be registered before the listing starts.
    roteiro.On<Report::TPrevia>([&](Report::TPrevia &p) {
        p.BotaoImprimir()->click();
        p.BotaoSalvar()->click();
        p.accept();
    });
    roteiro.On<QFileDialog>([&](QFileDialog &d) {
        // The proposed name is built from the part after the hyphen followed by the underscore of
        // the stamp.
        EXPECT_TRUE(d.selectedFiles().value(0).contains(QStringLiteral("PREVIA_")));
        d.selectFile(salvo);
        // QFileDialog keeps its accept protected, so it is reached by name through the
        // meta-object, and directly so that the dialog closes within this handler.
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    Servicos->Responde(false);
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
    EXPECT_EQ(Impressoras->Dialogos, 1);
    ASSERT_EQ(Impressoras->Trabalhos.size(), 1u);
    // The row names LASER, yet the job lands on MATRICIAL: the button goes through the printer
    // dialog, counted once above, and the choice made there prevails.
    EXPECT_EQ(Impressoras->Trabalhos[0].Impressora, QStringLiteral("MATRICIAL"));
    EXPECT_TRUE(PdfTexto(Le(salvo)).contains(QStringLiteral("LINHA1 V1")));
}

// The last argument of GeraRelatorio asks for a printer by name. When no such printer exists, the
// listing is still printed, on the default one, and a warning records the change.
TEST_F(Relatorio, UnknownPrinterFallsToTheDefaultAndIsLogged)
{
    // A Qt message handler is a plain function pointer, so its lambda cannot capture anything and
    // needs a static list. Clearing it keeps a repeated run from seeing old warnings.
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t == QtWarningMsg && m.startsWith(QStringLiteral("Impressora"))) avisos << m;
    });
    const QString nome = QStringLiteral("REL - DIRETO");
    Configura(nome, QStringLiteral("LOCALIMP, OCULTAPREVIA"), QStringLiteral("'LASER', 'SIM'"));
    // The printer in use differs from the default, LASER, so the job shows which of the two the
    // fallback takes.
    Impressoras->EmUso = QStringLiteral("MATRICIAL");
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, QStringLiteral(" NAOEXISTE "));
    // Put back before the assertions, because a failing ASSERT leaves the test at once and would
    // keep this handler installed for later tests.
    qInstallMessageHandler(anterior);
    ASSERT_EQ(Impressoras->Trabalhos.size(), 1u);
    EXPECT_EQ(Impressoras->Trabalhos[0].Impressora, QStringLiteral("LASER"));
    EXPECT_EQ(Impressoras->Atual(), QStringLiteral("MATRICIAL"));
    // The blanks around the requested name are gone in the message, so the name is trimmed before
    // the search.
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Impressora \"NAOEXISTE\" do relatório REL - DIRETO não encontrada; "
                                                 "impresso na impressora padrão \"LASER\".")});
}

// With WENVIAREMAIL set to SIM the listing becomes a PDF in the temporary folder instead of a
// print job. The e-mail fields, the title and ImpressaoAuto are requests for one listing and must
// be reset whether it succeeds or throws.
TEST_F(Relatorio, EmailPdfNameAndOneShotStateReset)
{
    const QString nome = QStringLiteral("FCORREIO - LISTAGEM");
    Configura(nome, {}, {});
    F_REL->WENVIAREMAIL = QStringLiteral("SIM");
    // Emptied first so that the "@" found afterwards is known to come from the reset.
    F_REL->WEMAIL = QString();
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
    const QStringList pdfs = QDir(TempPath()).entryList({QStringLiteral("*.PDF")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    // The stamp comes from the clock, so the pattern fixes just its shape, eight digits and four,
    // after the title LISTAGEM.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^LISTAGEM_\\d{8}_\\d{4}\\.PDF$")).match(pdfs[0]).hasMatch()) << pdfs[0].toStdString();
    EXPECT_TRUE(Impressoras->Trabalhos.empty());
    EXPECT_EQ(F_REL->WENVIAREMAIL, QStringLiteral("NAO"));
    EXPECT_EQ(F_REL->WNOMEARQEMAIL, QString());
    EXPECT_EQ(F_REL->WEMAIL, QStringLiteral("@"));

    // A titled e-mail report whose body fails leaves nothing behind for the next one, and its
    // connection goes with it.
    const auto ligacoes = [this] {
        // Firebird lists the open connections in MON$ATTACHMENTS. Equal counts before and after
        // the failed listing show that the connection it opened was closed despite the exception.
        return ColunaPrincipal(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS"));
    };
    const auto antes = ligacoes();
    // Each one-shot request is set before the failure, since a field left at its resting value
    // could not show that the error path resets it.
    F_REL->WENVIAREMAIL = QStringLiteral("SIM");
    F_REL->WNOMEARQEMAIL = QStringLiteral("falha.pdf");
    F_REL->ImpressaoAuto = true;
    EXPECT_THROW(F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Falha"), 8, 1, QStringLiteral("Título Avulso"), {}),
                 Exception);
    EXPECT_EQ(ligacoes(), antes);
    EXPECT_EQ(F_REL->WTituloRel, QString());
    EXPECT_FALSE(F_REL->ImpressaoAuto);
    EXPECT_EQ(F_REL->WENVIAREMAIL, QStringLiteral("NAO"));
    // A method the origin lacks prints no body, and nothing fails.
    EXPECT_FALSE(PdfTexto(EmPdf(nome, QStringLiteral("NaoExiste"))).contains(QStringLiteral("LINHA1")));
    // A normal listing after the failure must carry its own title and body, with no trace of the
    // title passed to the failed one.
    const QByteArray pdf = EmPdf(nome);
    const QString texto = PdfTexto(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("LISTAGEM"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("TÍTULO AVULSO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("LINHA1")));
}

// When FPROGRESSO already exists, the listing shows its status there: the window appears while
// pages are produced and is hidden, not destroyed, at the end.
TEST_F(Relatorio, ProgressWindowServesAsStatus)
{
    const QString nome = QStringLiteral("REL - PROGRESSO");
    Configura(nome, {}, {});
    FPROGRESSO = new TFPROGRESSO;
    // Set up right after the window is created so that every way out of the test removes it. A
    // leftover FPROGRESSO would change where later listings show their status.
    const auto libera = qScopeGuard([] { FechaProgresso(true); });
    QString rotulo;
    bool visivel = false;
    // Antes runs inside the listing, the moment at which the window is visible. After EmPdf
    // returns it is hidden again, so its state has to be sampled here.
    Origem.Antes = [&] {
        visivel = FPROGRESSO->isVisible();
        rotulo = FPROGRESSO->Label1->text();
    };
    EmPdf(nome);
    EXPECT_TRUE(visivel);
    EXPECT_EQ(rotulo, QStringLiteral("Imprimindo página 1"));
    EXPECT_EQ(FPROGRESSO->windowTitle(), QStringLiteral("Gerando relatório... Aguarde!"));
    EXPECT_EQ(FPROGRESSO->ReportSystem, F_REL.data());
    EXPECT_FALSE(FPROGRESSO->isVisible());
}

// The settings dialog ------------------------------------------------------------------------------

TEST_F(Relatorio, SettingsDialogRefusesThenSaves)
{
    // F_REL is both the settings window and the report engine, so what is saved through its fields
    // here can be checked by printing with the same object at the end.
    TF_REL &d = *F_REL;
    d.show();
    EXPECT_FALSE(d.btnExcluir->isEnabled());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuração de  Relatórios"));
    EXPECT_EQ(d.editMargem->text(), QStringLiteral("0,0"));
    // The rows build on each other: each fills one more field and expects the refusal for the next
    // one missing. A refused save leaves the fields as they are, so the order of the rows must
    // follow the order of the checks.
    const struct {
        std::function<void()> Preenche;
        QWidget *Foco;
        const char *Texto;
    } recusas[] = {
        {[&] {}, d.editDescricao, "Nenhuma descrição para este relatório."},
        {[&] { d.editDescricao->setText(QStringLiteral("rel - novo")); }, d.cbTamanhoFonte, "Tamanho da fonte não definida."},
        {[&] { d.cbTamanhoFonte->setEditText(QStringLiteral("09,5")); }, d.cbTamanhoPapel, "Tamanho do papel não definido."},
        {[&] { d.cbTamanhoPapel->setEditText(QStringLiteral("CARTA")); }, d.cbOrientacao, "Orientação da página não definida."},
        {[&] { d.cbOrientacao->setEditText(QStringLiteral("RETRATO")); }, d.cbCorFonte, "Cor da fonte não definida."},
    };
    for (const auto &r : recusas) TestLinha::Rodar(r.Texto, [&] {
        Servicos->Chamadas.clear();
        r.Preenche();
        d.btnGravar->click();
        // Exactly one call to the user: the save stops at the first missing field instead of
        // listing them all.
        ASSERT_EQ(Servicos->Chamadas.size(), 1u);
        EXPECT_EQ(Servicos->Chamadas[0].Tipo, TChamadaUsuario::CaixaSistema);
        EXPECT_EQ(Servicos->Chamadas[0].Texto, QString::fromUtf8(r.Texto));
        EXPECT_EQ(Servicos->Chamadas[0].Titulo, QStringLiteral("Mensagem do sistema."));
        // Focus can arrive through the event loop after the click has returned, hence the wait
        // instead of a direct check.
        EXPECT_TRUE(TestUi::WaitFor([&] { return r.Foco->hasFocus(); }, 2000));
        EXPECT_EQ(Cfg(QStringLiteral("COUNT(*)"), QStringLiteral("REL - NOVO")), QStringLiteral("0"));
    });
    // Counts the whole table, which also catches a row saved under another name or with no name at
    // all.
    EXPECT_EQ(ColunaPrincipal(QStringLiteral("SELECT COUNT(*) FROM CFGREL")), std::vector<QString>{QStringLiteral("0")});

    Servicos->Chamadas.clear();
    d.cbCorFonte->setEditText(QStringLiteral("AZUL"));
    d.editMargem->setText(QStringLiteral("1,5"));
    d.editLocalImp->setText(QStringLiteral("LASER"));
    d.editQtdeCopias->setValue(2);
    d.chkExibeCabecEmp->setChecked(true);
    d.chkNaoSalvarPrev->setChecked(true);
    d.btnGravar->click();
    const QString nome = QStringLiteral("REL - NOVO");
    // The name typed as "rel - novo" is stored in capitals, and the size and margin keep their
    // comma as text. The lone SIM in third place is EXIBECABECEMP; in the pair after it,
    // NAOSALVARPREV is the ticked one.
    EXPECT_EQ(ColunaPrincipal(QStringLiteral(
                  "SELECT EMPCODIGO || '|' || TAMANHOPAPEL || '|' || TAMANHOFONTE || '|' || ORIENTACAO || '|' || LOCALIMP || '|' || "
                  "MARGEM || '|' || EXIBEDATAHORA || EXIBELOGO || EXIBECABECEMP || EXIBEUSUARIO || OCULTAPREVIA || EXIBENRPAG || "
                  "EXIBENOMEREL || '|' || NAOIMPPREV || NAOSALVARPREV || '|' || CORFONTE || '|' || QTDECOPIAS FROM CFGREL "
                  "WHERE DESCRICAO = 'REL - NOVO'")),
              std::vector<QString>{QStringLiteral("1|CARTA|09,5|RETRATO|LASER|1,5|NAONAOSIMNAONAONAONAO|NAOSIM|AZUL|2")});
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Texto, QStringLiteral("Operação realizada com sucesso!"));
    EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Mensagem do sistema"));
    EXPECT_EQ(Servicos->Mensagens()[0].Especie, QLatin1Char('I'));
    // A successful save clears the description, so the second save below has to type the name and
    // the other fields again.
    EXPECT_EQ(d.editDescricao->text(), QString());
    EXPECT_TRUE(d.chkNaoSalvarPrev->isChecked());  // kept by LIMPA

    // Saving again updates the one row; the engine then reads the decimal comma.
    d.editDescricao->setText(nome);
    d.cbTamanhoFonte->setEditText(QStringLiteral("09,5"));
    d.cbTamanhoPapel->setEditText(QStringLiteral("A4"));
    d.cbOrientacao->setEditText(QStringLiteral("PAISAGEM"));
    d.cbCorFonte->setEditText(QStringLiteral("PRETO"));
    d.chkOcultaPrevia->setChecked(true);
    d.btnGravar->click();
    // A second row would show here either as a count of 2 or as another group, so one line reading
    // 1PAISAGEMSIM proves an update and not an insert.
    EXPECT_EQ(ColunaPrincipal(QStringLiteral("SELECT COUNT(*) || ORIENTACAO || OCULTAPREVIA FROM CFGREL GROUP BY ORIENTACAO, OCULTAPREVIA")),
              std::vector<QString>{QStringLiteral("1PAISAGEMSIM")});
    // A list's text is checked when the focus leaves it.
    d.activateWindow();
    // A widget reports keyboard focus only while its window is active, so the focus checks below
    // depend on this.
    ASSERT_TRUE(TestUi::WaitFor([&] { return d.isActiveWindow(); }, 2000));
    // "azul" matches an entry apart from its case and is rewritten as AZUL; "ROXO" matches none,
    // so the user is warned and the text stays for correction.
    const struct {
        const char *Digitado, *Fica;
        bool Recusa;
    } saidas[] = {{"azul", "AZUL", false}, {"ROXO", "ROXO", true}};
    for (const auto &c : saidas) TestLinha::Rodar(c.Digitado, [&] {
        Servicos->Chamadas.clear();
        d.cbCorFonte->setFocus();
        ASSERT_TRUE(TestUi::WaitFor([&] { return d.cbCorFonte->hasFocus(); }, 2000));
        d.cbCorFonte->setEditText(QString::fromLatin1(c.Digitado));
        // Setting the text does not trigger the check by itself. Moving the focus to the margin
        // does, which is why the list had to hold the focus first.
        d.editMargem->setFocus();
        EXPECT_EQ(d.cbCorFonte->currentText(), QString::fromLatin1(c.Fica));
        std::vector<QString> avisos;
        for (const auto &m : Servicos->Mensagens()) avisos.push_back(m.Texto);
        EXPECT_EQ(avisos, c.Recusa ? std::vector<QString>{QStringLiteral("Opção inválida!")} : std::vector<QString>{});
    });
    d.hide();
    Origem.Linhas = 1;
    EmPdf(nome);
    // The stored text 09,5 must reach the engine as the number 9.5, leading zero and decimal comma
    // included.
    EXPECT_EQ(F_REL->WTAMANHOFONTE, 9.5);
}

}  // namespace
