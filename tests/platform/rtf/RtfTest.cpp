/*
 * Exercises reading RTF into a QTextDocument, writing it back, extracting plain text and refusing
 * malformed input. Documents are not compared directly: Conteudo reduces one to paragraphs and
 * runs with value equality, Ler goes from bytes to that form, and Plano goes from bytes to plain
 * text. The RichEdit sample feeds both the detailed reading test and the round trip, so a change
 * to it affects the expectations of both.
 */
#include "Rtf.Reader.h"
#include "Rtf.Writer.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {

// One run of characters as the reader made it, for comparisons.
struct TRun {
    QString Texto;
    QString Fonte;
    // In points, while RTF's \fs counts half points: \fs32 is expected here as 16.
    double Pontos = 0;
    // Stays invalid when the run sets no foreground, which keeps "no colour" distinct from an
    // explicit black.
    QColor Cor;
    bool Negrito = false, Italico = false, Sublinhado = false;
    // Compares every field. Conteudo depends on this to decide whether two neighbours share a
    // format, so a field added here also affects the merging.
    bool operator==(const TRun &) const = default;
};

struct TParagrafo {
    Qt::Alignment Alinhamento;
    std::vector<TRun> Runs;
    bool operator==(const TParagrafo &) const = default;
};

// Walks the blocks and their fragments in document order. An empty block still yields a paragraph,
// with no runs, so blank lines count in comparisons.
std::vector<TParagrafo> Conteudo(const QTextDocument &doc)
{
    std::vector<TParagrafo> r;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The mask drops vertical alignment bits, so the value can be compared with a plain
        // AlignLeft or AlignHCenter.
        TParagrafo p{b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, {}};
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Only the first family is kept; an empty list becomes an empty name rather than a
            // failing first().
            const QStringList fam = f.fontFamilies().toStringList();
            TRun run{it.fragment().text(), fam.isEmpty() ? QString() : fam.first(), f.fontPointSize(),
                     f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
                     f.fontWeight() >= QFont::DemiBold, f.fontItalic(), f.fontUnderline()};
            // Neighbouring runs of one format are one run.
            if (!p.Runs.empty()) {
                TRun ant = p.Runs.back();
                // With the new text put into a copy of the previous run, the equality below can
                // differ only by format.
                ant.Texto = run.Texto;
                if (ant == run) {
                    p.Runs.back().Texto += run.Texto;
                    continue;
                }
            }
            p.Runs.push_back(run);
        }
        r.push_back(p);
    }
    return r;
}

std::vector<TParagrafo> Ler(const QByteArray &rtf)
{
    QTextDocument doc;
    Rtf::LerRtf(rtf, doc);
    return Conteudo(doc);
}

// Goes through the same reader as Ler but compares text alone, so formatting errors do not show up
// here.
QString Plano(const QByteArray &rtf)
{
    QTextDocument doc;
    Rtf::LerRtf(rtf, doc);
    return Rtf::TextoPlano(doc);
}

// What a RichEdit control saves for a short formatted note.
const QByteArray RichEdit =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1046{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
    "{\\f1\\fnil Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\qc\\b\\f0\\fs32 Frete gr\\'e1tis\\b0\\par\r\n"
    "\\pard\\fs20 Acima de \\cf1\\i R$ 500,00\\cf0\\i0 , \\ul regi\\'e3o\\ulnone  Sul\\tab fim\\line linha\\par\r\n"
    "\\pard\\qr\\f1\\cf2 direita \\{chave\\} \\\\ barra\\par\r\n"
    "}\r\n";

}  // namespace

TEST(Rtf, ReadsWhatARichEditSaves)
{
    const auto p = Ler(RichEdit);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].Alinhamento, Qt::AlignHCenter);
    // The escape \'e1 inside the word must not split the run.
    ASSERT_EQ(p[0].Runs.size(), 1u);
    EXPECT_EQ(p[0].Runs[0], (TRun{QStringLiteral("Frete grátis"), QStringLiteral("Tahoma"), 16, QColor(), true, false, false}));

    EXPECT_EQ(p[1].Alinhamento, Qt::AlignLeft) << "\\pard resets the alignment";
    // The runs break where italic and colour start and end, and where underline starts and ends.
    ASSERT_EQ(p[1].Runs.size(), 5u);
    EXPECT_EQ(p[1].Runs[0], (TRun{QStringLiteral("Acima de "), QStringLiteral("Tahoma"), 10, QColor(), false, false, false}));
    EXPECT_EQ(p[1].Runs[1], (TRun{QStringLiteral("R$ 500,00"), QStringLiteral("Tahoma"), 10, QColor(255, 0, 0), false, true, false}));
    EXPECT_EQ(p[1].Runs[2].Texto, QStringLiteral(", "));
    EXPECT_EQ(p[1].Runs[3], (TRun{QStringLiteral("região"), QStringLiteral("Tahoma"), 10, QColor(), false, false, true}));
    EXPECT_EQ(p[1].Runs[4].Texto, QStringLiteral(" Sul\tfim") + QChar(QChar::LineSeparator) + QStringLiteral("linha"));

    EXPECT_EQ(p[2].Alinhamento, Qt::AlignRight);
    ASSERT_EQ(p[2].Runs.size(), 1u);
    // The size is still 10 although this paragraph has no \fs: \pard resets paragraph properties,
    // not character ones.
    EXPECT_EQ(p[2].Runs[0], (TRun{QStringLiteral("direita {chave} \\ barra"), QStringLiteral("Courier New"), 10,
                                  QColor(0, 128, 0), false, false, false}));

    // Both paragraph ends and line separators come out as CR LF, and the final \par adds no empty
    // line at the end.
    EXPECT_EQ(Plano(RichEdit), QStringLiteral("Frete grátis\r\nAcima de R$ 500,00, região Sul\tfim\r\nlinha\r\n"
                                              "direita {chave} \\ barra"));
}

TEST(Rtf, ControlWords)
{
    const struct {
        const char *Corpo;
        const char *Texto;
    } casos[] = {
        {"a\\'e9\\'80b", "aé€b"},
        {"\\u8364?x", "€x"},
        {"\\uc2\\u8364??x", "€x"},
        {"\\uc0\\u8364 x", "€x"},
        {"\\u-3913?", "\xef\x82\xb7"},  // a negative number is the code plus 65536
        {"{\\*\\unknowndest texto oculto}visivel", "visivel"},
        {"{\\*\\generator Msftedit;}a", "a"},
        {"\\foo\\bar12 a\\baz-3 b", "ab"},
        {"{\\info{\\author Ana}}corpo", "corpo"},
        {"{\\pict\\wmetafile8 0a0b}x", "x"},
        {"a\\~b\\-c", "a bc"},  // the plain text shows a hard blank as a blank
        {"\\bin3 {}}z", "z"},
        {"x\r\ny", "xy"},
        {"\\ldblquote q\\rdblquote\\emdash", "\xe2\x80\x9cq\xe2\x80\x9d\xe2\x80\x94"},
    };
    for (const auto &c : casos) {
        // The blank after the code page ends that control word and is not text, so it does not
        // appear in the results.
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi\\ansicpg1252 ") + c.Corpo + "}";
        EXPECT_EQ(Plano(rtf), QString::fromUtf8(c.Texto)) << c.Corpo;
    }
}

TEST(Rtf, ReadWriteReadKeepsTextAndFormats)
{
    QTextDocument doc;
    Rtf::LerRtf(RichEdit, doc);
    const QByteArray escrito = Rtf::GravaRtf(doc);
    EXPECT_TRUE(escrito.startsWith("{\\rtf1\\ansi\\ansicpg1252")) << escrito.constData();
    // Compares content and not bytes, since the writer need not repeat the sample's own header or
    // layout.
    EXPECT_EQ(Ler(escrito), Conteudo(doc)) << escrito.constData();
    // A second round changes nothing more.
    QTextDocument denovo;
    Rtf::LerRtf(escrito, denovo);
    // Bytes can be compared here because both sides come from the writer; its output must survive
    // another read and write unchanged.
    EXPECT_EQ(Rtf::GravaRtf(denovo), escrito);
}

TEST(Rtf, WriterEscapesWhatRtfReserves)
{
    QTextDocument doc;
    const QString texto = QStringLiteral("{a}\\b ção € ") + QChar(0x4E2D) + QStringLiteral("\t\U0001F600");
    doc.setPlainText(texto + QStringLiteral("\nsegunda\n\nquarta"));
    const QByteArray rtf = Rtf::GravaRtf(doc);
    // The cast matters where char is signed: there a byte such as 0xE9 would be negative and pass
    // the check.
    for (const char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "plain ASCII on the wire";
    EXPECT_TRUE(rtf.contains("\\{a\\}\\\\b \\'e7\\'e3o \\'80 \\u20013?\\tab \\u-10179?\\u-8704?")) << rtf.constData();
    EXPECT_EQ(Plano(rtf), texto + QStringLiteral("\r\nsegunda\r\n\r\nquarta"));
}

TEST(Rtf, PlainTextLoadsAsText)
{
    // Input without an RTF header is taken as code page 1252 text, where 0xE9 is é.
    EXPECT_EQ(Plano("linha 1\r\nlinha 2 \xe9"), QStringLiteral("linha 1\r\nlinha 2 é"));
    // The length is given because the data holds a zero byte, and the literal is split so that c
    // is not read as another hex digit. A lone CR ends a paragraph; the two control bytes are
    // dropped.
    EXPECT_EQ(Plano(QByteArray("a\rb\x01\x00" "c", 6)), QStringLiteral("a\r\nbc"));
    EXPECT_EQ(Plano(""), QString());
    EXPECT_EQ(Plano("{\\rtf1}"), QString());
}

TEST(Rtf, HostileInputFailsClearly)
{
    // The braces balance, so the nesting depth is the only ground for refusing this input.
    const QByteArray fundo = "{\\rtf1 " + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
    const struct {
        QByteArray Rtf;
        const char *Erro;
    } casos[] = {
        {fundo, "RTF inválido: grupos aninhados além de 200 níveis."},
        {"{\\rtf1 abc{\\b def}", "RTF inválido: grupo não fechado."},
        {"{\\rtf1 \\bin999999999 x}", "RTF inválido: dados binários além do limite."},
        {"{\\rtf1 \\bin-5 x}", "RTF inválido: dados binários além do limite."},
        {"{\\rtf1 \\bin50 x}", "RTF inválido: dados binários incompletos."},
    };
    for (const auto &c : casos) {
        QTextDocument doc;
        // Text loaded beforehand makes the isEmpty check meaningful: the reader must clear the
        // document even when it throws.
        doc.setPlainText(QStringLiteral("antes"));
        try {
            Rtf::LerRtf(c.Rtf, doc);
            ADD_FAILURE() << c.Erro;
        } catch (const Rtf::ERtfError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Erro));
        }
        EXPECT_TRUE(doc.isEmpty()) << "a refused input leaves nothing half read";
    }
    // The budget counts every \bin of the input.
    Rtf::TLimites limites;
    // With a budget of 8, the blocks 4 + 4 just fit, while 4 + 5 = 9 fails although neither block
    // exceeds the limit alone.
    limites.BinarioMaximo = 8;
    QTextDocument doc;
    EXPECT_NO_THROW(Rtf::LerRtf("{\\rtf1 \\bin4 abcd\\bin4 efgh ok}", doc, limites));
    EXPECT_THROW(Rtf::LerRtf("{\\rtf1 \\bin4 abcd\\bin5 efghi ok}", doc, limites), Rtf::ERtfError);
}
