/*
 * Turns texts from the settings into addresses and lists a folder's pictures, each with the
 * address stored under its file name. LogosFornecedores gets the folder from PastaLogos, reads one
 * setting per picture through Endereco and sorts the result by name.
 */
#include "Tarvondo.LinksMenu.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace LinksMenu {

QUrl Endereco(const QString &aTexto)
{
    const QString t = aTexto.trimmed();
    if (t.isEmpty()) return {};
    // Completes a text typed without a scheme, such as a bare host name, which becomes an http
    // address.
    return QUrl::fromUserInput(t);
}

QUrl EnderecoEmail(const QString &aEmail, const QString &aLegendaEmpresa)
{
    const QString email = aEmail.trimmed();
    if (email.isEmpty()) return {};
    QUrl url(QStringLiteral("mailto:") + email);
    url.setQuery(QStringLiteral("subject=Tarvondo: ") + aLegendaEmpresa);
    return url;
}

QString PastaLogos(const TConfiguracoesApp &aConfig)
{
    const QString pasta = aConfig.Ler(Configuracoes::PastaFornecedores).trimmed();
    if (!pasta.isEmpty()) return pasta;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("Fornecedores"));
}

namespace {
// Names that are numbers go by value (3 before 27 before 103), before the others in text order.
bool AntesNaOrdem(const QString &a, const QString &b)
{
    bool na = false, nb = false;
    const qulonglong va = a.toULongLong(&na), vb = b.toULongLong(&nb);
    // Equal values, as in "3" and "03", fall through to the text order. Negative or overflowing
    // numbers fail the conversion and count as text.
    if (na && nb && va != vb) return va < vb;
    if (na != nb) return na;
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names differing only in case still get a fixed order.
    return c != 0 ? c < 0 : a < b;
}
}  // namespace

std::vector<TLogoFornecedor> LogosFornecedores(const TConfiguracoesApp &aConfig)
{
    const QDir pasta(PastaLogos(aConfig));
    std::vector<TLogoFornecedor> logos;
    if (!pasta.exists()) return logos;
    const QStringList filtros = {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                 QStringLiteral("*.bmp"), QStringLiteral("*.gif")};
    for (const QFileInfo &f : pasta.entryInfoList(filtros, QDir::Files | QDir::Readable)) {
        // Kept in a variable because constData points into it while Ler runs. Only the last
        // extension is cut: "abc.v2.png" gives the key "abc.v2".
        const QByteArray chave = f.completeBaseName().toUtf8();
        const TConfiguracao endereco{Configuracoes::SecaoFornecedores, chave.constData(), ""};
        logos.push_back({f.absoluteFilePath(), f.completeBaseName(), Endereco(aConfig.Ler(endereco))});
    }
    std::sort(logos.begin(), logos.end(),
              [](const TLogoFornecedor &a, const TLogoFornecedor &b) { return AntesNaOrdem(a.Nome, b.Nome); });
    return logos;
}

}  // namespace LinksMenu
