// The mail reader: showing a message, acknowledging, postponing, answering and forwarding.
#include "CorreioAppFixture.h"

#include "Rtf.Writer.h"
#include "UCORREIOVER.h"
#include "UiTest.h"
#include "DBNewNavigator.h"
#include "EditData.h"
#include "EditVyr.h"
#include "LinhaTest.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QImage>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Records what the reader asks of the composer.
class TComposicaoGravada : public IComposicaoCorreio {
public:
    // The answer Aberto gives the reader; a test sets it to pretend that a message is already
    // being written.
    bool Aberta = false;
    // Both lists keep call order, so tests address the requests by index.
    std::vector<TRespostaCorreio> Aberturas, Adiadas;
    bool Aberto() override { return Aberta; }
    void Adia(const TRespostaCorreio &r) override { Adiadas.push_back(r); }
    void Abre(const TRespostaCorreio &r) override { Aberturas.push_back(r); }
};

class Leitor : public CorreioAppTest {
protected:
    void SetUp() override
    {
        CorreioAppTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the database is used.
        if (HasFatalFailure()) return;
        // Grants group G1 the right to the FCORREIO form. The forwarding test deletes this row to
        // see the composer refused.
        Principal({QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, FORMULARIO, TIPOACESSO) VALUES (1, 'G1', 'FCORREIO', 'TOTAL')")});
        Composicao = std::make_shared<TComposicaoGravada>();
        DefineComposicaoCorreio(Composicao);
        DefineMinimizaAplicacao([this] { ++Minimizacoes; });
        Tela = std::make_unique<TFCORREIOVER>();
    }
    void TearDown() override
    {
        // The window goes before the hook and the base fixture it works with, and the hook is
        // cleared because its lambda captures this fixture.
        Tela.reset();
        DefineMinimizaAplicacao({});
        CorreioAppTest::TearDown();
    }
    // The default condition is true for every row, so all seeded messages are loaded; a test
    // passes its own condition to narrow them.
    void Mostra(const QString &condicao = QStringLiteral("1 = 1"))
    {
        Carrega(*Tela, condicao);
        Tela->show();
    }
    std::shared_ptr<TComposicaoGravada> Composicao;
    std::unique_ptr<TFCORREIOVER> Tela;
    int Minimizacoes = 0;
};

TEST_F(Leitor, ShowsTheMessageAndItsPlainBody)
{
    Semeia(QStringLiteral("Pedido 123"), QStringLiteral("Linha 1\nLinha 2"));
    Mostra();
    EXPECT_EQ(Tela->windowTitle(), QStringLiteral("FCORREIOVER - Correios internos"));
    EXPECT_EQ(Tela->lblTITULO->text(), QStringLiteral("Pedido 123"));
    EXPECT_EQ(Tela->EDITUSUARIO->Text(), QStringLiteral("BETO"));
    EXPECT_EQ(Tela->EDITDATA->Text(), QStringLiteral("16/03/2026"));
    EXPECT_FALSE(Tela->EDITDATA->isEnabled());
    EXPECT_EQ(Tela->EDITHORA->EditMask(), QStringLiteral("!90:00:00;1;_"));
    EXPECT_EQ(Tela->EDITHORA->Text(), QStringLiteral("15:51:16"));
    EXPECT_EQ(Tela->EDITPRIORIDADE->Text(), QStringLiteral("NORMAL"));
    EXPECT_EQ(Tela->redtOBSERVACOES2->toPlainText(), QStringLiteral("Linha 1\nLinha 2"));
    EXPECT_EQ(Tela->Label1->text(), QStringLiteral("ANA,  Bem-vindo ao ERP "));
    EXPECT_TRUE(Tela->BOTAOCIENTE->isEnabled());
    EXPECT_TRUE(Tela->BOTAODEPOIS->isEnabled());
    EXPECT_TRUE(Tela->BOTAORESPONDER->isEnabled());  // BETO exists besides the sender
    EXPECT_TRUE(Tela->painelTelefone->isHidden());
    // Counts over the whole range from nbFirst to nbRefresh, both included. The number of visible
    // buttons is fixed at four, but not which ones they are.
    int visiveis = 0;
    for (int b = nbFirst; b <= nbRefresh; ++b)
        visiveis += Tela->DBNewNavigator1->Buttons(static_cast<TNavigateBtn>(b))->isVisibleTo(Tela.get()) ? 1 : 0;
    EXPECT_EQ(visiveis, 4);
    EXPECT_EQ(Tela->PopupMenu1->actions().size(), 6);
}

// The rich body is read in memory: nothing lands in the temporary folder.
TEST_F(Leitor, RichBodyWithoutATemporaryFile)
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>Texto <b>forte</b></p>"));
    TMensagemTeste m;
    m.Rico = Rtf::GravaRtf(doc);
    Semeia(m);
    Mostra();
    EXPECT_EQ(Tela->redtOBSERVACOES2->toPlainText(), QStringLiteral("Texto forte"));
    EXPECT_EQ(Tela->redtOBSERVACOES2->document()->documentMargin(), 30);
    // Looked at after the body is on display, when a file written while loading it and left behind
    // would be found in this folder.
    QDir tmp(Variaveis().PastaTemp);
    EXPECT_TRUE(tmp.entryList(QDir::Files).isEmpty()) << tmp.entryList(QDir::Files).join(' ').toStdString();
}

// The characters of a body: each fragment's text and format.
std::vector<QTextCharFormat> FormatosCorpo(QTextEdit &corpo)
{
    // A fragment is a run of characters sharing one format, so a one-line plain body gives a
    // single entry and a body with a formatted word gives several. An empty block adds none.
    std::vector<QTextCharFormat> r;
    for (QTextBlock b = corpo.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            r.push_back(it.fragment().charFormat());
    return r;
}

// Browsing from a rich body whose last characters are underlined, red or bold to a plain one: the
// plain body always shows as the first plain one did, with no trace of the rich one.
TEST_F(Leitor, APlainBodyAfterARichOneKeepsThePlainLook)
{
    const auto rico = [](const QString &html) {
        QTextDocument doc;
        doc.setHtml(html);
        return Rtf::GravaRtf(doc);
    };
    // The index matters: the red body is number 1, and the loop below looks for red pixels only on
    // that one.
    const std::vector<QByteArray> ricos = {
        rico(QStringLiteral("<p>Fim <u>sublinhado</u></p>")),
        rico(QStringLiteral("<p>Fim <span style=\"color:#ff0000\">vermelho vermelho vermelho</span></p>")),
        rico(QStringLiteral("<p>Fim <b>negrito</b></p>")),
    };
    Semeia(QStringLiteral("Simples"), QStringLiteral("Primeiro texto simples"));
    // Together with the first plain message this seeds plain, rich, plain, rich, plain, rich,
    // plain: seven rows. Each turn of the checking loop therefore moves on twice, to a rich body
    // and then to the plain one after it.
    for (const QByteArray &r : ricos) {
        TMensagemTeste m;
        m.Rico = r;
        Semeia(m);
        Semeia(QStringLiteral("Simples"), QStringLiteral("Outro texto simples"));
    }
    Mostra();
    // The reference look, taken before any rich body has been shown in the control.
    const std::vector<QTextCharFormat> simples = FormatosCorpo(*Tela->redtOBSERVACOES2);
    ASSERT_EQ(simples.size(), 1u);
    EXPECT_FALSE(simples[0].fontUnderline());
    const auto vermelhos = [this] {
        const QImage img = Tela->redtOBSERVACOES2->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // The comparison adds 1 or 0. Pure red (255, 0, 0) passes all three limits, while
                // black text fails on red and a white background fails on green and blue.
                n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    };
    // The window must have no red of its own, or the later count above zero would not prove that
    // the red text was drawn.
    EXPECT_EQ(vermelhos(), 0);
    for (size_t i = 0; i < ricos.size(); ++i) TestLinha::Rodar(i, [&] {
        Tela->CORREIOCDS.Next();
        // Rich content in this field confirms that the reader stands on a rich row and that the
        // two steps per turn have not slipped.
        ASSERT_TRUE(Tela->CORREIOCDS.FieldByName(QStringLiteral("OBSERVACOES2")).AsBytes().size() > 0);
        // The last format is the one compared, since it is the end of the body that could carry
        // over into the next text.
        EXPECT_NE(FormatosCorpo(*Tela->redtOBSERVACOES2).back(), simples[0]);
        if (i == 1) {
            EXPECT_GT(vermelhos(), 0);
        }
        Tela->CORREIOCDS.Next();
        EXPECT_EQ(Tela->redtOBSERVACOES2->toPlainText(), QStringLiteral("Outro texto simples"));
        const std::vector<QTextCharFormat> f = FormatosCorpo(*Tela->redtOBSERVACOES2);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0], simples[0]);
        EXPECT_FALSE(f[0].fontUnderline());
        EXPECT_EQ(vermelhos(), 0);
    });
}

TEST_F(Leitor, HeaderColoursByPriorityTelephoneKeepsThePrevious)
{
    // The order is part of the test. TELEFONE has no colour of its own and keeps that of the
    // message before it, so it expects NORMAL's (255, 128, 64); placed after ALTA it would have to
    // expect red.
    const std::vector<std::pair<QString, QColor>> casos = {
        {QStringLiteral("ALTA"), QColor(255, 0, 0)},       {QStringLiteral("NORMAL"), QColor(255, 128, 64)},
        {QStringLiteral("TELEFONE"), QColor(255, 128, 64)}, {QStringLiteral("BAIXA"), QColor(154, 185, 237)},
    };
    for (const auto &c : casos) {
        TMensagemTeste m;
        m.Prioridade = c.first;
        Semeia(m);
    }
    Mostra();
    for (const auto &c : casos) TestLinha::Rodar(c.first.toStdString(), [&] {
        EXPECT_EQ(Tela->EDITPRIORIDADE->Text(), c.first);
        const QColor cor = TestUi::PixelAt(*Tela->painelHeader, QPoint(Tela->painelHeader->width() - 3, 3));
        EXPECT_TRUE(TestUi::SameColor(cor, c.second)) << cor.name().toStdString();
        EXPECT_EQ(Tela->painelTelefone->isVisible(), c.first == QLatin1String("TELEFONE"));
        Tela->CORREIOCDS.Next();
    });
}

TEST_F(Leitor, AReadMessageAndAnotherUsersMessageCannotBeAcknowledgedOrPostponed)
{
    SemeiaLidaEDeOutro();
    Mostra();
    // Two messages are seeded, one already read and one addressed to somebody else, and the
    // buttons must be off on both.
    for (int i = 0; i < 2; ++i) TestLinha::Rodar(i, [&] {
        EXPECT_FALSE(Tela->BOTAOCIENTE->isEnabled());
        EXPECT_FALSE(Tela->BOTAODEPOIS->isEnabled());
        Tela->CORREIOCDS.Next();
    });
}

TEST_F(Leitor, AcknowledgingTheLastOneMarksItReadAndMinimises)
{
    const int a = Semeia(TMensagemTeste{});
    // A message for BETO that is not loaded into the reader. It must still be unread at the end,
    // which shows that the update touches only the acknowledged row.
    TMensagemTeste deOutro;
    deOutro.Para = QStringLiteral("BETO");
    Semeia(deOutro);
    Mostra(QStringLiteral("CONTROLE = ") + QString::number(a));
    TestUi::Acionar(*Tela, QStringLiteral("BOTAOCIENTE"));
    EXPECT_EQ(UmValorLog(QStringLiteral("SELECT IDLIDA FROM CORREIO WHERE CONTROLE = ") + QString::number(a)),
              QStringLiteral("LIDA"));
    // The exact time cannot be known beforehand, so only its form of two digits, colon, two
    // digits, colon, two digits is checked.
    const QString hora = UmValorLog(QStringLiteral("SELECT IDHORA FROM CORREIO WHERE CONTROLE = ") + QString::number(a));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(hora).hasMatch()) << hora.toStdString();
    EXPECT_EQ(UmValorLog(QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE IDDATA = CURRENT_DATE")), QStringLiteral("1"));
    EXPECT_EQ(UmValorLog(QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE IDLIDA = 'NAO LIDA'")), QStringLiteral("1"));
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Texto, QStringLiteral("No momento você não possui mais mensagens."));
    EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QString());
    EXPECT_EQ(Minimizacoes, 1);
    EXPECT_FALSE(Tela->isVisible());
    // The acknowledged row leaves the loaded set. With nothing left in it the reader tells the
    // user, asks for the application to be minimised and hides itself.
    EXPECT_TRUE(Tela->CORREIOCDS.IsEmpty());
}

TEST_F(Leitor, PostponingAtFourAndFiveAndTheLastOne)
{
    TMensagemTeste m;
    // The two seeds sit on either side of the limit: a message already put off 4 times may be
    // postponed again, one at 5 is refused.
    m.Ignorou = 4;
    const int quatro = Semeia(m);
    m.Ignorou = 5;
    const int cinco = Semeia(m);
    Mostra();
    // the fifth time is refused and the message stays
    Tela->CORREIOCDS.Last();
    Tela->Avisardaqui05min1->trigger();
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Texto,
              QStringLiteral("Você excedeu a quantidade máxima de vezes permitida para adiar a leitura."));
    EXPECT_EQ(Controles(*Tela), (std::vector<int>{quatro, cinco}));
    // the fourth is postponed by 4 hours
    Tela->CORREIOCDS.First();
    // Four hours are 240 minutes; the query allows 239 to 241, a minute each way for the time
    // between the update and the check. The stored count is still expected to be 4.
    Tela->Avisardaqui4horas1->trigger();
    EXPECT_EQ(UmValorLog(QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE CONTROLE = %1 AND "
                                        "PROVERDATAHORA BETWEEN DATEADD(239 MINUTE TO CURRENT_TIMESTAMP) AND "
                                        "DATEADD(241 MINUTE TO CURRENT_TIMESTAMP) AND QTDEVEZESIGNOROU = 4")
                             .arg(quatro)),
              QStringLiteral("1"));
    // A postponed message leaves the loaded set, and the window stays open because the refused one
    // is still there.
    EXPECT_EQ(Controles(*Tela), std::vector<int>{cinco});
    EXPECT_TRUE(Tela->isVisible());
    // postponing the last one closes silently (the refused one is gone by acknowledging)
    Log({QStringLiteral("UPDATE CORREIO SET QTDEVEZESIGNOROU = 0 WHERE CONTROLE = ") + QString::number(cinco)});
    // The row was loaded while its count was 5, so the copy in the dataset is set to 0 as well as
    // the table.
    Tela->CORREIOCDS.Edit();
    Tela->CORREIOCDS.FieldByName(QStringLiteral("QTDEVEZESIGNOROU")).SetAsInteger(0);
    Tela->CORREIOCDS.Post();
    Tela->Avisardaqui12horas1->trigger();
    EXPECT_FALSE(Tela->isVisible());
    // The single message is still the refusal from the start of the test. Unlike acknowledging,
    // postponing the last one neither shows a box nor minimises.
    EXPECT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Minimizacoes, 0);
}

// A failed update keeps the message on display, without the "no more messages" box.
TEST_F(Leitor, AFailedAcknowledgeOrPostponeKeepsTheMessage)
{
    TMensagemTeste m;
    m.Titulo = QStringLiteral("FALHA");
    Semeia(m);
    Mostra();
    // The handlers are called directly instead of through the buttons, so the exception reaches
    // the test without having to cross Qt's event delivery.
    EXPECT_ANY_THROW(Tela->BOTAOCIENTEClick());
    EXPECT_ANY_THROW(Tela->AdiarLeitura(5));
    EXPECT_EQ(Controles(*Tela).size(), 1u);
    EXPECT_TRUE(Tela->isVisible());
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

TEST_F(Leitor, AnswerAndForwardThroughTheComposer)
{
    Semeia(QStringLiteral("Orçamento"), QStringLiteral("Pode aprovar?"));
    Mostra();
    TestUi::Acionar(*Tela, QStringLiteral("BOTAORESPONDER"));
    TestUi::Acionar(*Tela, QStringLiteral("BOTAOENCAMINHAR"));
    ASSERT_EQ(Composicao->Aberturas.size(), 2u);
    // This reference and the next point into the vector and hold only while it does not grow. The
    // later answer goes to Adiadas, so r is still valid when it is compared there.
    const TRespostaCorreio &r = Composicao->Aberturas[0];
    EXPECT_TRUE(r.Respondendo);
    EXPECT_FALSE(r.Encaminhando);
    EXPECT_EQ(r.Para, QStringLiteral("BETO"));
    EXPECT_EQ(r.Titulo, QStringLiteral("Re: Orçamento"));
    // The quoted text comes after two line breaks that leave room for the answer, then a line with
    // date, time and sender. Breaks are CR LF throughout.
    EXPECT_EQ(r.Corpo, QStringLiteral("\r\n\r\nEm 16/03/2026 15:51:16, BETO escreveu:\r\nPode aprovar?"));
    // opened over the reader's window
    EXPECT_EQ(r.Sobre.data(), Tela.get());
    const TRespostaCorreio &e = Composicao->Aberturas[1];
    EXPECT_TRUE(e.Encaminhando);
    EXPECT_EQ(e.Sobre.data(), Tela.get());
    // Forwarding leaves the recipient for the user to fill in, while an answer takes the original
    // sender.
    EXPECT_EQ(e.Para, QString());
    EXPECT_EQ(e.Titulo, QStringLiteral("Enc: Orçamento"));
    // an open composer keeps what is written there: the user is told, the answer waits for it
    Composicao->Aberta = true;
    TestUi::Acionar(*Tela, QStringLiteral("BOTAORESPONDER"));
    ASSERT_EQ(Composicao->Adiadas.size(), 1u);
    // The postponed request must equal the first answer in full, so nothing is lost by waiting for
    // the open composer.
    EXPECT_EQ(Composicao->Adiadas[0], r);
    EXPECT_EQ(Composicao->Aberturas.size(), 2u);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Texto,
              QStringLiteral("Existe uma mensagem sendo escrita no correio interno.\r\nConclua ou cancele essa mensagem e "
                             "feche a janela: a nova mensagem será aberta em seguida."));
    EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Aviso"));
    // without the right the composer does not open
    Composicao->Aberta = false;
    Principal({QStringLiteral("DELETE FROM PRM")});
    TestUi::Acionar(*Tela, QStringLiteral("BOTAOENCAMINHAR"));
    EXPECT_EQ(Composicao->Aberturas.size(), 2u);
}

}  // namespace

// A sender's title is shown as written: markup in it is text, not a link or a picture.
TEST_F(Leitor, ATitleHoldingMarkupShowsAsWritten)
{
    const QString titulo = QStringLiteral("<a href=\"http://x.y/\">Clique</a><img src=a>");
    Semeia(titulo, QStringLiteral("Corpo"));
    Mostra();
    // QLabel's default format guesses from the content and would render this title as HTML.
    // Comparing the text alone would not notice, since text() returns the string as it was set in
    // either case.
    EXPECT_EQ(Tela->lblTITULO->textFormat(), Qt::PlainText);
    EXPECT_EQ(Tela->lblTITULO->text(), titulo);
}
