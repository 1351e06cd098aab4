#pragma once
// The web addresses and supplier logos of the main window's link pictures. They are the
// distributor's own choice, so they come from the settings and a picture folder at run time; with
// nothing set a picture opens nothing.
#include "Infra.Configuracoes.h"

#include <QString>
#include <QUrl>
#include <vector>

namespace Configuracoes {
inline constexpr TConfiguracao LinkSite{"Links", "Site", ""};
inline constexpr TConfiguracao LinkFacebook{"Links", "Facebook", ""};
inline constexpr TConfiguracao LinkInstagram{"Links", "Instagram", ""};
// A messaging link to the sales contact.
inline constexpr TConfiguracao LinkTelefone{"Links", "Telefone", ""};
// The web catalogue behind the book page.
inline constexpr TConfiguracao LinkCatalogo{"Links", "Catalogo", ""};
// The shared folder with the product pictures.
inline constexpr TConfiguracao LinkFotosProdutos{"Links", "FotosProdutos", ""};
// The sales department's mailbox.
inline constexpr TConfiguracao EmailVendas{"Links", "EmailVendas", ""};
// Folder of the supplier logos; empty: "Fornecedores" in the user's data folder.
inline constexpr TConfiguracao PastaFornecedores{"Links", "PastaFornecedores", ""};
// Section whose keys are logo file names without extension and whose values are their addresses.
inline constexpr const char *SecaoFornecedores = "Fornecedores";
}  // namespace Configuracoes

namespace LinksMenu {

// A setting's address as the desktop takes it; empty text: an empty address.
QUrl Endereco(const QString &aTexto);
// "mailto:" to the mailbox with the subject "Tarvondo: " + the caption; empty mailbox: empty address.
QUrl EnderecoEmail(const QString &aEmail, const QString &aLegendaEmpresa);

struct TLogoFornecedor {
    QString Arquivo;   // the picture file
    QString Nome;      // its name without extension: the key of its address
    QUrl Endereco;     // empty: the logo opens nothing
};
QString PastaLogos(const TConfiguracoesApp &aConfig);
// The pictures of the folder in name order (numbers by value), each with its address.
std::vector<TLogoFornecedor> LogosFornecedores(const TConfiguracoesApp &aConfig);

}  // namespace LinksMenu
