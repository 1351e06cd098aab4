// The composer's listing through the report engine: its statement for an ordinary user and for
// SUPERVISOR, and the pages read back from the PDF file.
#include "ComposicaoFixture.h"
#include "RelatorioFixture.h"
#include "UCORREIO.h"
#include "U_FUNCOES.h"
#include "Ui.Messages.h"
#include "u_DmLog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Prints the composer's mail listing and checks both the statement it ran and the text of the PDF
// it made. SetUp seeds users and five messages that differ in sender, recipient, age and company,
// so that the filters can be told apart. Lista sets the current user, sends the report to a file,
// presses the button and returns the bytes. It removes the file afterwards, so one listing cannot
// be taken for the next.
class Listagem : public Relatorio, protected TCaixasRoteiro {
protected:
    void SetUp() override
    {
        Relatorio::SetUp();
        if (HasFatalFailure()) return;
        Principal(UsuariosComposicao());
        // Age is given in days before today, so the rows stay inside or outside the 30 days
        // whenever the test runs.
        const auto linha = [](int controle, int empresa, const char *de, const char *para, const char *titulo, int diasAtras,
                              const char *texto) {
            // EMPCODIGO comes first in the statement but second in the lambda's arguments. The
            // text is quoted before it goes in, so that a missing one can be the bare word NULL.
            return QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, PRIORIDADE, DATA, "
                                  "OBSERVACOES) VALUES (%1, %2, '%3', '%4', '%5', 'ALTA', CURRENT_DATE - %6, %7)")
                .arg(empresa).arg(controle)
                .arg(QString::fromLatin1(de), QString::fromLatin1(para), QString::fromLatin1(titulo))
                .arg(diasAtras)
                .arg(texto ? Rtl::QuotedStr(QString::fromLatin1(texto)) : QStringLiteral("NULL"));
        };
        // For ANA in company 1, rows 1 and 2 are listed. Row 3 is 40 days old, row 4 runs between
        // two other users and row 5 belongs to company 2.
        Log({linha(1, 1, "ANA", "BETO", "ENVIADA", 0, "  pecas chegaram  "), linha(2, 1, "BETO", "ANA", "RECEBIDA", 10, nullptr),
             linha(3, 1, "ANA", "BETO", "ANTIGA", 40, "velha"), linha(4, 1, "BETO", "CAIO", "ALHEIA", 0, "alheia"),
             linha(5, 2, "ANA", "ANA", "OUTRA EMPRESA", 0, "outra")});
    }
    void TearDown() override
    {
        delete Form.data();
        Relatorio::TearDown();
    }
    // The listing of the composer as a PDF file.
    QByteArray Lista(const QString &usuario)
    {
        Variaveis().NomeUsuario = usuario;
        Variaveis().GrupoUsuario = QStringLiteral("G1");
        Form = new TFCORREIO;
        // These two settings turn the listing into a PDF under this name, so they must be in place
        // before the click.
        F_REL->WENVIAREMAIL = QStringLiteral("SIM");
        F_REL->WNOMEARQEMAIL = QStringLiteral("saida.pdf");
        Form->BOTAOLISTAGEM->click();
        EXPECT_TRUE(Form->BOTAOLISTAGEM->isEnabled());
        // Without a listing the result is empty, which the test on the print right counts on.
        const QByteArray pdf = Le(TempFile(QStringLiteral("saida.pdf")));
        QFile::remove(TempFile(QStringLiteral("saida.pdf")));
        delete Form.data();
        return pdf;
    }
    static QString Data(int diasAtras) { return Rtl::DateToStr(Rtl::Date() - diasAtras); }

    QPointer<TFCORREIO> Form;
};

TEST_F(Listagem, AUsersLast30DaysOfTheCompanySentOrReceived)
{
    const QString texto = PdfTexto(Lista(QStringLiteral("ANA")));
    // The query keeps its last statement after the form is gone. Lines are compared exactly,
    // including the two blanks before BETWEEN.
    EXPECT_EQ(dmLog()->Query(QStringLiteral("CORREIO")).SQL(),
              (QStringList{QStringLiteral("SELECT * FROM CORREIO "), QStringLiteral("WHERE (PARAUSRNOME = 'ANA' OR DEUSRNOME = 'ANA')"),
                           QStringLiteral("AND DATA  BETWEEN ") + FormataDataSQL(Data(30)) + QStringLiteral(" AND ") +
                               FormataDataSQL(Data(0)),
                           QStringLiteral("AND EMPCODIGO =1"), QStringLiteral("ORDER BY DATA, TITULO")}));
    EXPECT_TRUE(texto.contains(QStringLiteral("Controle Titulo Data Prioridade Emitente Destinatario Menssagem")))
        << texto.toStdString();
    // By date: the received one of ten days ago first, without a text line; the sent one with its
    // text trimmed.
    EXPECT_TRUE(texto.contains(QStringLiteral("2 RECEBIDA ") + Data(10) + QStringLiteral(" ALTA BETO ANA 1 ENVIADA ") +
                               Data(0) + QStringLiteral(" ALTA ANA BETO pecas chegaram")))
        << texto.toStdString();
    for (const char *fora : {"ANTIGA", "ALHEIA", "OUTRA EMPRESA"})
        EXPECT_FALSE(texto.contains(QString::fromLatin1(fora))) << fora;
    // A new settings row: landscape, font size 8.
    EXPECT_EQ(Cfg(QStringLiteral("ORIENTACAO"), QStringLiteral("FCORREIO - LISTAGEM DE CORREIO INTERNO")),
              QStringLiteral("PAISAGEM"));
    // Compared as a number, so the way the setting writes its decimals does not matter.
    EXPECT_EQ(Cfg(QStringLiteral("TAMANHOFONTE"), QStringLiteral("FCORREIO - LISTAGEM DE CORREIO INTERNO")).toDouble(), 8);
}

TEST_F(Listagem, SupervisorListsAllOfTheCompanyTitlesOnEveryPage)
{
    std::vector<QString> mais;
    // A hundred messages numbered 10 to 109, clear of the seeded 1 to 5 and enough to pass one
    // page.
    for (int i = 10; i < 110; ++i)
        mais.push_back(QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, DATA) "
                                      "VALUES (1, %1, 'BETO', 'CAIO', 'LOTE %1', CURRENT_DATE)").arg(i));
    Log(mais);
    const QByteArray pdf = Lista(QStringLiteral("SUPERVISOR"));
    // For SUPERVISOR both the user filter and the date range are gone, so the message of 40 days
    // ago is expected too.
    EXPECT_EQ(dmLog()->Query(QStringLiteral("CORREIO")).SQL(),
              (QStringList{QStringLiteral("SELECT * FROM CORREIO "), QStringLiteral("WHERE EMPCODIGO =1"),
                           QStringLiteral("ORDER BY DATA, TITULO")}));
    const QString texto = PdfTexto(pdf);
    // LOTE 109 is the last inserted but not the last printed: titles sort as text, which puts LOTE
    // 99 after it.
    for (const char *dentro : {"ANTIGA", "velha", "RECEBIDA", "ALHEIA", "LOTE 109"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(dentro))) << dentro;
    EXPECT_FALSE(texto.contains(QStringLiteral("OUTRA EMPRESA")));
    // An A4 page lying down, in points.
    EXPECT_TRUE(PdfInfo(pdf).contains(QStringLiteral("842 x 595"))) << PdfInfo(pdf).toStdString();
    const auto palavras = PdfPalavras(pdf);
    int paginas = 0;
    for (const auto &p : palavras) paginas = std::max(paginas, p.Pagina);
    // With a single page the loop below would not show that the titles are repeated.
    ASSERT_GE(paginas, 2);
    for (int p = 1; p <= paginas; ++p)
        EXPECT_NE(AcharPalavra(palavras, QStringLiteral("Menssagem"), p), nullptr) << "page " << p;
}

TEST_F(Listagem, AComposedMessageListsWithItsText)
{
    // The composed message is expected as number 1, so the old rows go and the sequence starts
    // over.
    Log({QStringLiteral("DELETE FROM CORREIO"), QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0")});
    Variaveis().NomeUsuario = QStringLiteral("ANA");
    Variaveis().GrupoUsuario = QStringLiteral("G1");
    Form = new TFCORREIO;
    Form->show();
    QCoreApplication::sendPostedEvents(Form.data(), 0);
    Form->EDITCONTROLEEnter();
    Form->EDITCONTROLEExit();
    Form->EDITPARAUSRNOME->setText(QStringLiteral("BETO"));
    Form->EDITTITULO->setText(QStringLiteral("ENTREGA"));
    // Bold and italic are there to show that the listing prints the words without their markup.
    Form->redtOBSERVACOES2->setHtml(QStringLiteral("<b>caminhao</b> chega <i>amanha</i>"));
    Form->BOTAOGRAVARClick();
    // A refusal to save would appear as a message box, whose text is printed if the check fails.
    EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
    // Lista puts a new form in the same pointer, so this one must be deleted first or nothing
    // would delete it.
    delete Form.data();
    const QString texto = PdfTexto(Lista(QStringLiteral("ANA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("1 ENTREGA ") + Data(0) + QStringLiteral(" NORMAL ANA BETO caminhao chega amanha")))
        << texto.toStdString();
}

TEST_F(Listagem, WithoutThePrintRightNothingIsListed)
{
    // Changed before the form exists, so it holds from the start.
    Principal({QStringLiteral("UPDATE PRM SET IMPRESSAO = 'NAO'")});
    const QByteArray pdf = Lista(QStringLiteral("ANA"));
    EXPECT_TRUE(pdf.isEmpty());
    // No settings row either: the refusal comes before the report writes its layout, which an
    // allowed listing does.
    EXPECT_EQ(Cfg(QStringLiteral("ORIENTACAO"), QStringLiteral("FCORREIO - LISTAGEM DE CORREIO INTERNO")),
              QStringLiteral("<sem linha>"));
}

}  // namespace
