#include "Tarvondo.Relatorio.Saida.h"

#include "Os.Descritores.h"
#include "Os.Processo.h"
#include "Rtl.DateTime.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>

namespace {
std::mutex GLockImpressora;
QString GImpressoraSelecionada;
}  // namespace

QStringList TImpressoraQt::Instaladas() const { return QPrinterInfo::availablePrinterNames(); }
QString TImpressoraQt::Padrao() const { return QPrinterInfo::defaultPrinterName(); }

void TImpressoraQt::Selecionar(const QString &aNome)
{
    std::lock_guard guard(GLockImpressora);
    GImpressoraSelecionada = aNome;
}

QString TImpressoraQt::Selecionada() const
{
    std::lock_guard guard(GLockImpressora);
    return GImpressoraSelecionada;
}

void TImpressoraQt::Imprimir(const QByteArray &aPdf, const QString &aTitulo)
{
    QPrinter impressora(QPrinter::HighResolution);
    const QString nome = Selecionada();
    if (!nome.isEmpty()) impressora.setPrinterName(nome);
    impressora.setDocName(aTitulo);
    ImprimirEm(impressora, aPdf);
}

void TImpressoraQt::ImprimirEm(QPrinter &aImpressora, const QByteArray &aPdf)
{
    // QtPdf loads a file synchronously; a device would load in the background.
    QTemporaryFile arquivo(QDir::tempPath() + QStringLiteral("/ImpressaoXXXXXX.pdf"));
    if (!arquivo.open() || arquivo.write(aPdf) != aPdf.size() || !arquivo.flush())
        throw Exception(QStringLiteral("Não foi possível preparar a impressão: ") + arquivo.errorString());
    QPdfDocument documento;
    if (documento.load(arquivo.fileName()) != QPdfDocument::Error::None)
        throw Exception(QStringLiteral("Não foi possível carregar o PDF para impressão."));
    aImpressora.setFullPage(true);
    QPainter pintor;
    for (int i = 0; i < documento.pageCount(); ++i) {
        // The report's paper (A4) whatever the printer's default is, so that the page keeps its
        // proportions and size.
        const QSizeF pt = documento.pagePointSize(i);
        const bool deitada = pt.width() > pt.height();
        aImpressora.setPageOrientation(deitada ? QPageLayout::Landscape : QPageLayout::Portrait);
        aImpressora.setPageSize(QPageSize(deitada ? pt.transposed() : pt, QPageSize::Point, QString(),
                                          QPageSize::FuzzyMatch));
        if (i == 0) {
            if (!pintor.begin(&aImpressora))
                throw Exception(QStringLiteral("Não foi possível iniciar a impressão em ") + aImpressora.printerName());
        } else {
            aImpressora.newPage();
        }
        // Pictures of at most 300 dpi: enough for paper; a 1200 dpi printer would otherwise ask for
        // half a gigabyte per page.
        const double dpi = std::min(300, aImpressora.resolution());
        const QImage pagina = documento.render(i, (pt * dpi / 72.0).toSize());
        pintor.drawImage(pintor.viewport(), pagina);
    }
    if (pintor.isActive()) pintor.end();
}

void TAbridorDesktop::Abrir(const QUrl &aEndereco, std::function<void()> aoFalhar)
{
    // A file goes to its type's program, which tells whether there is one.
    if (aEndereco.isLocalFile()) {
        Os::AbrirDocumento(aEndereco.toLocalFile(), std::move(aoFalhar));
        return;
    }
    // Qt starts the link's program detached, with nothing run in the child: what this process holds
    // (the engine's files opened since the last attachment too) is marked here.
    Os::SoFluxosPadraoAosProgramas();
    if (!QDesktopServices::openUrl(aEndereco) && aoFalhar) aoFalhar();
}

TArquivosTemporarios::~TArquivosTemporarios()
{
    for (const QString &a : FArquivos) QFile::remove(a);
}

QString TArquivosTemporarios::Gravar(const QByteArray &aConteudo)
{
    const QString pasta = QDir(QDir::tempPath()).absolutePath() + QLatin1Char('/');
    TDateTime momento = Rtl::Now();
    // A name already taken (two prints in one millisecond) moves on by a millisecond.
    for (int tentativa = 0; tentativa < 1000; ++tentativa, momento += 1.0 / 86400000.0) {
        const QString caminho =
            pasta + QStringLiteral("Report") + Rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), momento) +
            QStringLiteral(".pdf");
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFile::exists(caminho)) continue;
            throw Exception(QStringLiteral("Não foi possível criar o arquivo ") + caminho + QStringLiteral(": ") +
                            f.errorString());
        }
        {
            std::lock_guard guard(FLock);
            FArquivos.push_back(caminho);
        }
        if (f.write(aConteudo) != aConteudo.size() || !f.flush())
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                            f.errorString());
        return caminho;
    }
    throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário em ") + pasta);
}

std::shared_ptr<TArquivosTemporarios> TArquivosTemporarios::DoPrograma()
{
    static const std::shared_ptr<TArquivosTemporarios> arquivos = std::make_shared<TArquivosTemporarios>();
    return arquivos;
}

TSaidaRelatorio TSaidaRelatorio::Padrao()
{
    return {std::make_shared<TImpressoraQt>(), std::make_shared<TAbridorDesktop>(), TArquivosTemporarios::DoPrograma()};
}
