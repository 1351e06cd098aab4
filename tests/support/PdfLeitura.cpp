/*
 * Each PDF reader writes the bytes to a temporary file, runs a poppler command on it and turns the
 * command's standard output into words, text or a picture. TArquivoPdf keeps the file until the
 * reader returns, and Executar throws when the command fails, so a failure is not taken for an
 * empty document. AcharPalavra only searches words already read.
 */
#include "PdfLeitura.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

namespace {
QByteArray Executar(const QString &aPrograma, const QStringList &aArgs)
{
    QProcess p;
    p.start(aPrograma, aArgs);
    // waitForFinished is false after 20 s and also when the program could not start, so a missing
    // tool throws too.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(aPrograma.toStdString() + " failed: " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

QString Desescapar(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand goes last: done first, "&amp;lt;" would become "&lt;" and then "<", though the
    // page shows "&lt;".
    return s.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

struct TArquivoPdf {
    // Declared before Caminho, whose initialiser uses it; its destructor removes the folder with
    // the file.
    QTemporaryDir Pasta;
    QString Caminho;
    explicit TArquivoPdf(const QByteArray &aPdf) : Caminho(Pasta.filePath(QStringLiteral("doc.pdf")))
    {
        // Closed as the constructor ends, which flushes the bytes before a command opens the path.
        QFile f(Caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(aPdf) != aPdf.size()) throw std::runtime_error("temp pdf");
    }
};
}  // namespace

std::vector<TPdfPalavra> PdfPalavras(const QByteArray &aPdf)
{
    TArquivoPdf arq(aPdf);
    const QString html = QString::fromUtf8(Executar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arq.Caminho, QStringLiteral("-")}));
    static const QRegularExpression rePagina(QStringLiteral("<page "));
    static const QRegularExpression rePalavra(QStringLiteral(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    // The boxes come in points, 72 to the inch: 595 becomes about 209.9 mm.
    constexpr double mm = 25.4 / 72.0;
    std::vector<TPdfPalavra> palavras;
    int pagina = 0;
    qsizetype pos = 0;
    while (true) {
        const auto mp = rePagina.match(html, pos);
        const auto mw = rePalavra.match(html, pos);
        if (!mw.hasMatch()) break;
        // Whichever tag comes first is consumed, so a page without words still counts: with words
        // on pages 1 and 3 only, two page tags pass before the second word, which gets 3.
        if (mp.hasMatch() && mp.capturedStart() < mw.capturedStart()) {
            ++pagina;
            pos = mp.capturedEnd();
            continue;
        }
        palavras.push_back({pagina, Desescapar(mw.captured(5)),
                            mw.captured(1).toDouble() * mm, mw.captured(2).toDouble() * mm,
                            mw.captured(3).toDouble() * mm, mw.captured(4).toDouble() * mm});
        pos = mw.capturedEnd();
    }
    return palavras;
}

QString PdfTexto(const QByteArray &aPdf)
{
    TArquivoPdf arq(aPdf);
    QString t = QString::fromUtf8(Executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arq.Caminho, QStringLiteral("-")}));
    return t.simplified();
}

QString PdfInfo(const QByteArray &aPdf)
{
    TArquivoPdf arq(aPdf);
    return QString::fromUtf8(Executar(QStringLiteral("pdfinfo"), {arq.Caminho}));
}

QString PdfFontes(const QByteArray &aPdf)
{
    TArquivoPdf arq(aPdf);
    return QString::fromUtf8(Executar(QStringLiteral("pdffonts"), {arq.Caminho}));
}

QImage PdfPagina(const QByteArray &aPdf, int aPagina, int aDpi)
{
    TArquivoPdf arq(aPdf);
    const QString pagina = QString::number(aPagina);
    const QByteArray png = Executar(QStringLiteral("pdftoppm"),
                                    {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(aDpi),
                                     QStringLiteral("-f"), pagina, QStringLiteral("-l"), pagina, arq.Caminho});
    QImage img;
    img.loadFromData(png, "PNG");
    return img;
}

const TPdfPalavra *AcharPalavra(const std::vector<TPdfPalavra> &aPalavras, const QString &aTexto, int aPagina)
{
    // The pointer returned is into the caller's vector, good only while that vector lives
    // unchanged.
    for (const TPdfPalavra &p : aPalavras)
        if (p.Texto == aTexto && (aPagina == 0 || p.Pagina == aPagina)) return &p;
    return nullptr;
}
