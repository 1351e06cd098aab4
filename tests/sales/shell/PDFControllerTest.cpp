/*
 * Exercises the PDF viewer window: loading, permissions, saving, printing, zoom and ownership.
 * Reports are generated in memory by Relatorio() and handed to CarregarPDF(), and the results are
 * read from the form's widgets or from the files it writes. Dialogs are answered by handlers that
 * a TModalScript must hold before the button is pressed, while message boxes go to a scripted
 * service that counts them and supplies the answers. The page counts of printed files come from
 * the external pdfinfo program, so it has to be installed.
 */
#include "Erp.Relatorio.PDFController.View.h"
#include "TempDir.h"
#include "UiTest.h"
#include "Rtl.Exception.h"
#include "Ui.Messages.h"
#include "LinhaTest.h"

#include <QFile>
#include <QLabel>
#include <QFileDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QToolButton>

namespace {

// A PDF of `paginas` pages, each saying which it is.
QByteArray Relatorio(int paginas, const QString &titulo = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter w(&buffer);
    w.setTitle(titulo);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    for (int i = 1; i <= paginas; ++i) {
        // The writer starts with its first page already open, so a report of three pages asks for
        // a new one twice.
        if (i > 1)
            w.newPage();
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 40));
        p.drawText(QRect(0, 0, w.width(), w.height() / 2), Qt::AlignCenter, QStringLiteral("Pagina %1").arg(i));
    }
    // Ending the painter completes the PDF; before that, `bytes` does not hold a whole document.
    p.end();
    return bytes;
}

QString Executa(const QString &programa, const QStringList &args)
{
    // Waits up to 20 seconds and hands back standard output alone. A program that cannot start
    // gives an empty string, not an error.
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PaginasDoArquivo(const QString &arquivo)
{
    const QString info = Executa(QStringLiteral("pdfinfo"), {arquivo});
    // From a line such as "Pages:   3", mid(6) drops the label and trimmed() the spaces, leaving
    // 3. With no such line, as when pdfinfo could not read the file, the result is -1, which no
    // real count can equal.
    for (const QString &linha : info.split(QLatin1Char('\n')))
        if (linha.startsWith(QLatin1String("Pages:")))
            return linha.mid(6).trimmed().toInt();
    return -1;
}

class Visualizador : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Form = std::make_unique<TFormPDFController>(nullptr);
        Form->show();
    }
    // The order of these three members matters: the service must exist before it is installed, and
    // since members are destroyed in reverse, the form goes first, while the scripted service is
    // still in place.
    std::shared_ptr<Ui::TScriptedMessageService> Servico = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService Mensagens{Servico};
    std::unique_ptr<TFormPDFController> Form;
};

}  // namespace

TEST_F(Visualizador, LoadsFromMemoryAndASecondReportReplacesTheFirst)
{
    QByteArray pdf = Relatorio(3);
    Form->CarregarPDF(pdf, QString());
    pdf.fill('x');  // the caller's buffer may go: the viewer keeps its own copy
    EXPECT_EQ(Form->Documento->pageCount(), 3);
    EXPECT_EQ(Form->FPdfCtrl->zoomMode(), QPdfView::ZoomMode::FitToWidth);

    Form->CarregarPDF(Relatorio(2), QString());
    EXPECT_EQ(Form->Documento->pageCount(), 2);

    Form->CarregarPDF(QByteArray(), QString());
    EXPECT_EQ(Form->Documento->pageCount(), 0) << "an empty stream leaves the viewer empty";

    // A good report is loaded first, so that the count of 0 at the end shows it was closed and is
    // not left over from the empty stream.
    Form->CarregarPDF(Relatorio(1), QString());
    try {
        Form->CarregarPDF(QByteArray("isto não é um PDF"), QString());
        ADD_FAILURE() << "a stream that is not a PDF must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("O documento não é um PDF válido."));
    }
    EXPECT_EQ(Form->Documento->pageCount(), 0) << "the previous document is already closed";
}

TEST_F(Visualizador, PermissionsAreSetForEachReport)
{
    // The same form takes all three rows. Between the first and second every permission flips, and
    // the third grants all, so a button once disabled must come back.
    const struct {
        bool Imprimir, Salvar, Email, Whats;
    } relatorios[] = {{false, true, false, true}, {true, false, true, false}, {true, true, true, true}};
    for (const auto &r : relatorios) {
        Form->SetAllowPrintFromPreview(r.Imprimir);
        Form->SetAllowSaveFromPreview(r.Salvar);
        Form->SetAllowSendFromPreview(r.Email);
        Form->SetAllowShareFromPreview(r.Whats);
        Form->CarregarPDF(Relatorio(1), QString());
        // Registered before Exibir(), because this handler is what closes the window.
        TestUi::TModalScript script;
        script.On<TFormPDFController>([&](TFormPDFController &f) {
            EXPECT_EQ(f.botaoImprimir->isEnabled(), r.Imprimir);
            EXPECT_EQ(f.botaoSalvar->isEnabled(), r.Salvar);
            EXPECT_EQ(f.botaoEnviarEmail->isEnabled(), r.Email);
            EXPECT_EQ(f.botaoEnviarWhatsApp->isEnabled(), r.Whats);
            // A button narrower than its size hint would cut its caption.
            for (QToolButton *b : {f.botaoSalvar, f.botaoImprimir, f.botaoEnviarEmail, f.botaoEnviarWhatsApp})
                EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
            f.reject();
        });
        Form->Exibir();
        EXPECT_FALSE(Form->isVisible());
    }
}

TEST_F(Visualizador, SavesTheSameBytesAddingPdfOnlyWithoutAnExtension)
{
    const QByteArray pdf = Relatorio(2, QStringLiteral("Pedido 123"));
    Form->CarregarPDF(pdf, QString());
    // A name without an extension gains ".pdf", while ".txt" and the upper-case ".PDF" stay as
    // typed. The three targets are different new files, so no question about replacing may appear,
    // which the count of 0 after the loop confirms.
    const struct {
        const char *Escolhido, *Gravado;
    } casos[] = {{"pedido", "pedido.pdf"}, {"pedido.txt", "pedido.txt"}, {"outro.PDF", "outro.PDF"}};
    for (const auto &c : casos) TestLinha::Rodar(c.Escolhido, [&] {
        TestUi::TModalScript script;
        script.On<QFileDialog>([&](QFileDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Salvar relatório"));
            EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Arquivo PDF (*.pdf)")});
            d.selectFile(TempFile(QString::fromLatin1(c.Escolhido)));
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base compiles and, being virtual, still runs the file dialog's own version.
            static_cast<QDialog &>(d).accept();
        });
        TestUi::Acionar(*Form, QStringLiteral("botaoSalvar"));
        QFile f(TempFile(QString::fromLatin1(c.Gravado)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.Gravado;
        // Byte equality shows that the loaded stream itself is written, not a new rendering of it.
        EXPECT_EQ(f.readAll(), pdf);
    });
    EXPECT_EQ(Servico->Count(), 0);

    // An existing file: asked first, kept on No, replaced on Yes.
    const QString existente = TempFile(QStringLiteral("pedido.pdf"));
    for (const Ui::TModalResult resposta : {Ui::mrNo, Ui::mrYes}) {
        // The first row above left the report's own bytes in pedido.pdf. Writing "antigo" afresh
        // in each round is what makes a kept file and a replaced one look different.
        QFile::remove(existente);
        QFile antigo(existente);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
        antigo.close();
        Servico->Clear();
        // The answer is queued before the button is pressed, since the question comes up during
        // the save.
        Servico->Answer(resposta);
        TestUi::TModalScript script;
        script.On<QFileDialog>([&](QFileDialog &d) {
            d.selectFile(existente);
            static_cast<QDialog &>(d).accept();
        });
        TestUi::Acionar(*Form, QStringLiteral("botaoSalvar"));
        ASSERT_EQ(Servico->Count(), 1);
        // The question gives the bare file name, though the dialog was handed the full path.
        EXPECT_EQ(Servico->LastText(), QStringLiteral("pedido.pdf já existe.\nDeseja substituí-lo?"));
        QFile f(existente);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), resposta == Ui::mrYes ? pdf : QByteArray("antigo"));
    }

    // Cancelled: nothing written, nothing said.
    Servico->Clear();
    {
        TestUi::TModalScript script;
        script.On<QFileDialog>([](QFileDialog &d) { d.reject(); });
        TestUi::Acionar(*Form, QStringLiteral("botaoSalvar"));
    }
    EXPECT_EQ(Servico->Count(), 0);
}

TEST_F(Visualizador, AFailedSaveIsShown)
{
    Form->CarregarPDF(Relatorio(1), QString());
    // An ordinary file stands where the path needs a folder, so creating the target fails even for
    // root, whom folder permissions would not stop.
    QFile arquivo(TempFile(QStringLiteral("nao-e-pasta")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    const QString destino = TempFile(QStringLiteral("nao-e-pasta/rel.pdf"));
    TestUi::TModalScript script;
    script.On<QFileDialog>([&](QFileDialog &d) {
        d.selectFile(destino);
        static_cast<QDialog &>(d).accept();
    });
    TestUi::Acionar(*Form, QStringLiteral("botaoSalvar"));
    // The message may arrive after the click has returned, so the test waits for it.
    ASSERT_TRUE(TestUi::WaitFor([&] { return Servico->Count() == 1; }));
    EXPECT_EQ(Servico->LastText(), QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(destino));
}

TEST_F(Visualizador, PrintsThePagesAskedForIntoThePrinter)
{
    Form->CarregarPDF(Relatorio(3), QString());
    const QString todas = TempFile(QStringLiteral("todas.pdf"));
    {
        // The block ends the printer's life before the file it wrote is examined.
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(96);  // small pictures keep the test quick
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(todas);
        Form->Imprimir(printer);
    }
    EXPECT_EQ(PaginasDoArquivo(todas), 3);

    // Through the print dialog, with a page range.
    const QString faixa = TempFile(QStringLiteral("faixa.pdf"));
    TestUi::TModalScript script;
    script.On<QPrintDialog>([&](QPrintDialog &d) {
        EXPECT_TRUE(d.testOption(QAbstractPrintDialog::PrintPageRange));
        // The upper limit follows the loaded report, which has three pages.
        EXPECT_EQ(d.maxPage(), 3);
        d.printer()->setResolution(96);
        d.printer()->setOutputFormat(QPrinter::PdfFormat);
        d.printer()->setOutputFileName(faixa);
        // The range is put on the printer itself, and the form has to honour it: "2-3" of three
        // pages gives a file of two.
        d.printer()->setPageRanges(QPageRanges::fromString(QStringLiteral("2-3")) );
        d.done(QDialog::Accepted);
    });
    TestUi::Acionar(*Form, QStringLiteral("botaoImprimir"));
    EXPECT_EQ(PaginasDoArquivo(faixa), 2);
    // The pages go as pictures of the report, so the print carries no text of its own.
    EXPECT_EQ(Executa(QStringLiteral("pdftotext"), {faixa, QStringLiteral("-")}).trimmed(), QString());
}

// The tests run in the C locale: Qt's own dialogs still speak Portuguese, as the program does on
// any machine.
TEST_F(Visualizador, QtsOwnDialogsSpeakPortuguese)
{
    Form->CarregarPDF(Relatorio(1), QString());
    // Each visible button and label text of a dialog.
    const auto textos = [](QDialog &d) {
        // isVisibleTo() asks whether a widget would show along with the dialog, so captions of
        // hidden parts stay out of the list.
        QStringList r;
        for (QAbstractButton *b : d.findChildren<QAbstractButton *>())
            if (b->isVisibleTo(&d)) r << b->text();
        for (QLabel *l : d.findChildren<QLabel *>())
            if (l->isVisibleTo(&d)) r << l->text();
        return r;
    };
    TestUi::TModalScript script;
    script.On<QFileDialog>([&](QFileDialog &d) {
        const QStringList t = textos(d);
        for (const char *esperado : {"&Salvar", "Cancelar", "Procurar em:", "&Nome do arquivo:", "Arquivos do tipo:"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << " in " << t.join(QLatin1Char('|')).toStdString();
        // The list is compared by whole strings, so "Cancelar" does not count as "Cancel".
        EXPECT_FALSE(t.contains(QStringLiteral("Cancel"))) << t.join(QLatin1Char('|')).toStdString();
        d.reject();
    });
    script.On<QPrintDialog>([&](QPrintDialog &d) {
        const QStringList t = textos(d);
        for (const char *esperado : {"&Imprimir", "Cancelar"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << " in " << t.join(QLatin1Char('|')).toStdString();
        d.done(QDialog::Rejected);
    });
    TestUi::Acionar(*Form, QStringLiteral("botaoSalvar"));
    TestUi::Acionar(*Form, QStringLiteral("botaoImprimir"));
    // Both handlers must have been used up; otherwise a dialog that never opened would let its
    // checks go unrun unnoticed.
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(Visualizador, ZoomLeavesFitToWidthUntilTheNextReport)
{
    Form->CarregarPDF(Relatorio(1), QString());
    // The box holds a percentage: 150 becomes a factor of 1.5, and changing it takes the view out
    // of fit to width.
    Form->edtZoom->setValue(150);
    EXPECT_EQ(Form->FPdfCtrl->zoomMode(), QPdfView::ZoomMode::Custom);
    EXPECT_DOUBLE_EQ(Form->FPdfCtrl->zoomFactor(), 1.5);
    Form->CarregarPDF(Relatorio(1), QString());
    EXPECT_EQ(Form->FPdfCtrl->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    // The box goes from 150 back to 100 while the mode is fit to width, so this reset must not end
    // up acting as a zoom chosen by the user.
    EXPECT_EQ(Form->edtZoom->value(), 100);
}

TEST(VisualizadorDono, TheInterfaceDoesNotFreeAnOwnedWindow)
{
    QWidget dono;
    // A QPointer turns null when its object is destroyed, which lets the test see whether the
    // window outlives `p`. `dono` is declared first and so destroyed last, taking the window with
    // it as its child.
    QPointer<QDialog> janela;
    {
        IPDFControllerPtr p = TFormPDFController::New(&dono);
        janela = dynamic_cast<TFormPDFController *>(p.get());
        ASSERT_TRUE(janela);
    }
    EXPECT_TRUE(janela) << "the owner frees it";
}
