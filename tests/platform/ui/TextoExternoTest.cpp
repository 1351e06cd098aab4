// Texts from outside (a backend's refusal, a sender's title, a user's name) on the message boxes, the
// labels and the hints of both programs: shown as written, never laid out as HTML with live links or
// pictures.
#include "Dicas.h"
#include "Ui.Controls.h"
#include "LinhaTest.h"
#include "Ui.DisplayText.h"
#include "Ui.Messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Takes the addresses that a click would open in the browser or the file viewer.
class TAbridor : public QObject {
    Q_OBJECT
public:
    TAbridor()
    {
        for (const char *esquema : {"http", "https", "file"}) QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), this, "Abrir");
    }
    ~TAbridor() override
    {
        for (const char *esquema : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
    }
    std::vector<QUrl> Abertos;

public slots:
    void Abrir(const QUrl &url) { Abertos.push_back(url); }
};

// A refusal holding a link and a picture (a magenta square in a file of its own).
class TextoExternoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FPasta.isValid());
        QImage figuraImagem(40, 40, QImage::Format_RGB32);
        figuraImagem.fill(Qt::magenta);  // a colour no icon of a box has
        const QString figura = FPasta.filePath(QStringLiteral("figura.png"));
        ASSERT_TRUE(figuraImagem.save(figura));
        FTexto = QStringLiteral("Resposta da plataforma: <a href=\"http://127.0.0.1:9/golpe\">Clique aqui</a> <img src=\"%1\">")
                     .arg(QUrl::fromLocalFile(figura).toString());
    }
    static bool TemFigura(QWidget &w)
    {
        const QImage imagem = w.grab().toImage();
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x)
                if (imagem.pixelColor(x, y) == QColor(Qt::magenta)) return true;
        return false;
    }
    // A click on every few pixels of the label, as a person looking for the link would.
    static void ClicarEmTudo(QLabel &l)
    {
        for (int y = 1; y < l.height(); y += 3)
            for (int x = 1; x < l.width(); x += 3) QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(x, y));
    }
    QTemporaryDir FPasta;
    QString FTexto;
    TAbridor FAbridor;
};

TEST_F(TextoExternoTest, TheMessageBoxShowsTheMarkupAsTextAndOpensNothing)
{
    QString mostrado;
    Qt::TextFormat formato = Qt::AutoText;
    bool figura = true;
    bool visto = false;
    QTimer roteiro;
    int voltas = 0;
    QObject::connect(&roteiro, &QTimer::timeout, [&] {
        // A deadline: a box never found is closed, and the test fails below.
        if (++voltas > 500) {
            roteiro.stop();
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->done(0);
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || visto) continue;
            visto = true;
            roteiro.stop();
            auto *rotulo = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            if (rotulo) {
                mostrado = rotulo->text();
                formato = rotulo->textFormat();
                figura = TemFigura(*box);
                ClicarEmTudo(*rotulo);
            }
            box->buttons().first()->click();
        }
    });
    roteiro.start(10);
    EXPECT_EQ(Ui::TQtMessageService().Show({Ui::mtError, QStringLiteral("Tarvondo"), FTexto, Ui::Btn(Ui::mbOK), Ui::mbOK}), Ui::mrOk);
    ASSERT_TRUE(visto);
    EXPECT_EQ(mostrado, FTexto);
    EXPECT_EQ(formato, Qt::PlainText);
    EXPECT_FALSE(figura);
    EXPECT_TRUE(FAbridor.Abertos.empty()) << FAbridor.Abertos.front().toString().toStdString();
}

TEST_F(TextoExternoTest, LabelsOfTheWindowsShowTheMarkupAsTextAndOpenNothing)
{
    QWidget janela;
    janela.resize(900, 200);
    QLabel *feito = Ui::Place(Ui::Make<QLabel>(&janela, QStringLiteral("lblTITULO")), 0, 0, 900, 80);
    feito->setWordWrap(true);
    feito->setText(FTexto);
    QLabel *legenda = Ui::Caption(&janela, QStringLiteral("LabelMensagem"), FTexto, 0, 100);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    for (QLabel *l : {feito, legenda}) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        EXPECT_EQ(l->text(), FTexto);
        ClicarEmTudo(*l);
    }
    EXPECT_FALSE(TemFigura(janela));
    EXPECT_TRUE(FAbridor.Abertos.empty()) << FAbridor.Abertos.front().toString().toStdString();
}

// Hints holding text from outside, on a label too narrow for its value and on any control: a rest of
// the pointer shows the text as written and reads no picture's file (one naming a pipe would hang
// the program, one naming /dev/zero exhaust its memory).
TEST_F(TextoExternoTest, HintsShowTheMarkupAsTextAndReadNoFile)
{
    const QString figura = FPasta.filePath(QStringLiteral("figura.png"));
    const struct {
        const char *Nome;
        QString Texto;
    } casos[] = {
        {"picture by address", FTexto},
        {"picture by path", QStringLiteral("Ana <img src=\"%1\"> Souza").arg(figura)},
        {"entity", QStringLiteral("Peças &lt;b&gt; Ltda")},
        {"no markup", QStringLiteral("Auto Peças & Cia <Matriz>")},
    };
    QWidget janela;
    janela.resize(400, 100);
    QLabel *rotulo = Ui::Place(Ui::Make<QLabel>(&janela, QStringLiteral("lblCliente")), 0, 0, 60, 20);
    QWidget *controle = Ui::Place(Ui::Make<QWidget>(&janela, QStringLiteral("vNome")), 0, 40, 200, 20);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Ui::SetElidedText(rotulo, caso.Texto);
        Ui::SetPlainToolTip(controle, caso.Texto);
        for (QWidget *w : {static_cast<QWidget *>(rotulo), controle}) {
            SCOPED_TRACE(w->objectName().toStdString());
            TestUi::TArquivoVigiado vigia(figura);
            ASSERT_TRUE(vigia.Valido());
            QLabel *dica = TestUi::MostrarDica(*w);
            ASSERT_TRUE(dica);
            EXPECT_FALSE(vigia.Aberto()) << "the hint read the picture's file";
            EXPECT_EQ(TestUi::TextoLido(*dica).toStdString(), caso.Texto.toStdString());
            EXPECT_FALSE(TemFigura(*dica));
            TestUi::EsconderDica();
        }
    }
    EXPECT_TRUE(FAbridor.Abertos.empty());
}

// A text from outside too long for the screen (a parameter of a million characters handed over by a
// later start, thousands of lines of any kind): the box was 32,767 pixels high, its button far below
// the screen. Now the box is no higher than the screen, its text cut where it would pass the screen's
// foot and ending in "…", its button on the screen and taking the click there. A text that fits
// shows whole. From a grab of each box.
// And its cost: a text of combining marks held the interface for a minute before its box showed, a
// long parameter for seconds: the cut laid out tens of thousands of characters some 17 times. Now the
// box lays out no more than the screen could show, a few times; a line with nowhere to break it ends
// in a "…" drawn within the box (it was past the box's edge).
// A line of right-to-left letters with nowhere to break it (Hebrew, Arabic, after a Latin parameter's
// name, mixed with Latin letters and digits) showed "…" alone, or "Parâmetro: …": the edge was looked
// for where x grows with the text. Now such a line is shown across most of the box, its "…" within it.
TEST_F(TextoExternoTest, ABoxOfATextTooLongForTheScreenFitsItWithItsButton)
{
    struct TCaso {
        const char *Nome;
        QString Texto;
        bool Cortado;
        bool Borda = false;  // cut at the box's edge: the text shown across most of its width
    };
    const QChar agudo(0x0301);  // a combining acute accent
    const QString hebraico = QStringLiteral("שלוםעולם"), arabe = QStringLiteral("مرحبابالعالم");
    const TCaso casos[] = {
        {"a million characters of words", QStringLiteral("parametro ").repeated(100000), true},
        {"a million characters without a space", QString(1000000, QLatin1Char('x')), true},
        {"a line of 60,000 characters with no break", QStringLiteral("Parâmetro: ") + QString(60000, QLatin1Char('x')) + QStringLiteral(" fim"), true},
        {"a letter with 60,000 combining marks", QStringLiteral("Parâmetro: a") + QString(60000, agudo), true},
        {"a million characters of letters with a hundred marks each", (QStringLiteral("a") + QString(99, agudo) + QLatin1Char(' ')).repeated(10000), true},
        {"a million combining marks", QString(1000000, agudo), true},
        {"a run of 3,000 Hebrew letters with no break", hebraico.repeated(375), true, true},
        {"a run of 3,000 Arabic letters with no break", arabe.repeated(250), true, true},
        {"a parameter's name, then a run of Hebrew letters with no break", QStringLiteral("Parâmetro: ") + hebraico.repeated(375), true, true},
        {"Hebrew, Latin, Arabic and digits with no break", (hebraico + QStringLiteral("abc") + arabe + QStringLiteral("123")).repeated(120), true, true},
        {"ten thousand lines", QStringLiteral("linha\n").repeated(10000), true},
        {"ten thousand lines of CR LF", QStringLiteral("linha\r\n").repeated(10000), true},
        {"ten thousand lines of a carriage return alone", QStringLiteral("linha\r").repeated(10000), true},
        {"ten thousand lines of the line separator", (QStringLiteral("linha") + QChar(QChar::LineSeparator)).repeated(10000), true},
        {"ten thousand paragraphs", (QStringLiteral("linha") + QChar(QChar::ParagraphSeparator)).repeated(10000), true},
        {"a text that fits", QStringLiteral("Parâmetro recebido:\n/home/ana/pedidos/pedido-1234.xml"), false},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        struct TVisto {
            QRect Quadro, Caixa, Botao;
            QString Texto;
            QImage Imagem, SemReticencias;
            bool BotaoNoLugar = false;
            int Linha = 1, Caractere = 1;
            QRect Rotulo;  // where the label draws its text, in the box
            int LarguraReticencias = 0;
        };
        std::optional<TVisto> visto;
        QTimer roteiro;
        int voltas = 0;
        QObject::connect(&roteiro, &QTimer::timeout, [&] {
            // A deadline: a box never found is closed, and the row fails below.
            if (++voltas > 3000) {
                roteiro.stop();
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->done(0);
                return;
            }
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || visto) continue;
                roteiro.stop();
                QAbstractButton *ok = box->buttons().value(0);
                auto *rotulo = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                if (!ok || !rotulo) {
                    box->done(0);
                    return;
                }
                const QPoint centro = ok->mapToGlobal(ok->rect().center());
                visto = TVisto{box->frameGeometry(), box->geometry(), QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()), rotulo->text(),
                               box->grab().toImage(), {}, QApplication::widgetAt(centro) == ok,
                               rotulo->fontMetrics().lineSpacing(), rotulo->fontMetrics().averageCharWidth(),
                               QRect(rotulo->mapTo(box, rotulo->contentsRect().topLeft()), rotulo->contentsRect().size()),
                               rotulo->fontMetrics().horizontalAdvance(QStringLiteral("…"))};
                // The box drawn once more without the text's last character: the "…" is seen when
                // the two differ.
                if (visto->Texto.endsWith(QStringLiteral("…"))) {
                    rotulo->setText(visto->Texto.chopped(1));
                    visto->SemReticencias = box->grab().toImage();
                    rotulo->setText(visto->Texto);
                }
                // Clicked where it shows on the screen.
                QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, box->mapFromGlobal(centro));
            }
        });
        roteiro.start(10);
        Ui::ZerarTrabalhoCaixas();
        const Ui::TModalResult r = Ui::TQtMessageService().Show({Ui::mtCustom, {}, c.Texto, Ui::Btn(Ui::mbOK), Ui::mbOK});
        const Ui::TTrabalhoCaixas trabalho = Ui::TrabalhoCaixas();
        ASSERT_TRUE(visto.has_value()) << "no box";
        EXPECT_EQ(r, Ui::mrOk) << "the click on the button did not reach it";
        const auto texto = [](const QRect &r) {
            return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y());
        };
        EXPECT_TRUE(area.contains(visto->Quadro)) << "box " << texto(visto->Quadro) << " on a screen of " << texto(area);
        EXPECT_TRUE(visto->Caixa.contains(visto->Botao));
        EXPECT_TRUE(visto->BotaoNoLugar) << "the button is not what shows at its place";
        // The grab: as high as the box, the button drawn in it.
        EXPECT_EQ(visto->Imagem.size(), visto->Caixa.size());
        const QRect botao = visto->Botao.translated(-visto->Caixa.topLeft());
        const QColor fundo = visto->Imagem.pixelColor(1, 1);
        int tinta = 0;
        for (int y = botao.top(); y <= botao.bottom(); ++y)
            for (int x = botao.left(); x <= botao.right(); ++x)
                if (visto->Imagem.valid(x, y) && visto->Imagem.pixelColor(x, y) != fundo) ++tinta;
        EXPECT_GT(tinta, botao.width()) << "no button drawn";
        // Laid out a few times (a text that fits: by Qt, and once more to see that it does), each
        // time no more than a few times the characters of the font's average width the screen holds.
        const qsizetype naTela = qsizetype(area.height() / visto->Linha + 1) * (area.width() / visto->Caractere);
        EXPECT_LE(trabalho.Layouts, c.Cortado ? 4 : 2);
        EXPECT_LE(trabalho.MaisCaracteres, 4 * naTela) << "a screen holds some " << naTela << " characters";
        const QString esperado = Ui::DisplayLines(c.Texto);
        if (!c.Cortado) {
            EXPECT_EQ(visto->Texto, esperado);
            return;
        }
        ASSERT_TRUE(visto->Texto.endsWith(QStringLiteral("…")));
        EXPECT_TRUE(visto->Imagem != visto->SemReticencias) << "the \"…\" is not drawn within the box";
        const QString mostrado = visto->Texto.chopped(1);
        EXPECT_TRUE(esperado.startsWith(mostrado));
        EXPECT_FALSE(mostrado.isEmpty());
        if (!c.Borda) return;
        // The "…": what it changes in the grab lies within the label, and is all of it (one the
        // label's edge cuts is narrower).
        const QRect rotulo = visto->Rotulo;
        QRect reticencias;
        for (int y = 0; y < visto->Imagem.height(); ++y)
            for (int x = 0; x < visto->Imagem.width(); ++x)
                if (visto->Imagem.pixel(x, y) != visto->SemReticencias.pixel(x, y)) reticencias |= QRect(x, y, 1, 1);
        EXPECT_TRUE(rotulo.contains(reticencias))
            << "the \"…\" drawn at " << texto(reticencias) << ", the label's text within " << texto(rotulo);
        EXPECT_GE(reticencias.width(), visto->LarguraReticencias / 2) << "the \"…\" drawn at " << texto(reticencias);
        // The text shown spans most of the label's width, which is most of the box's.
        int esquerda = rotulo.right(), direita = rotulo.left();
        for (int y = rotulo.top(); y <= rotulo.bottom(); ++y)
            for (int x = rotulo.left(); x <= rotulo.right(); ++x)
                if (visto->Imagem.valid(x, y) && visto->Imagem.pixelColor(x, y) != fundo) {
                    esquerda = std::min(esquerda, x);
                    direita = std::max(direita, x);
                }
        EXPECT_GE(direita - esquerda + 1, rotulo.width() * 3 / 4)
            << "the text shown spans " << direita - esquerda + 1 << " of the label's " << rotulo.width() << " pixels: \""
            << mostrado.left(40).toStdString() << "…\"";
        // A line with nowhere to break it makes the box as wide as Qt lets a message box be on this
        // screen: the whole of a small screen, else no more than 1000 pixels and 480 less than it.
        const int maisLarga = area.width() <= 1024 ? area.width() : std::min(area.width() - 480, 1000);
        EXPECT_GE(direita - esquerda + 1, maisLarga * 3 / 4)
            << "the text shown spans " << direita - esquerda + 1 << " pixels, of the " << maisLarga
            << " a box may be on a screen " << area.width() << " wide: \"" << mostrado.left(40).toStdString() << "…\"";
        EXPECT_GE(rotulo.width(), visto->Caixa.width() / 2);
    });
}

}  // namespace

#include "TextoExternoTest.moc"
