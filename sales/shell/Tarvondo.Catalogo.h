#pragma once
// The rules of the catalogue pages that need no window: the search options, the statements they
// run, how a stored stock reads, which words of an application text stand out and which picture
// files a product may have. The main window's products page applies them.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace Catalogo {

// The list an option's index is set on.
enum class TListaIndice { Produtos, Partida, Originais };

struct TOpcaoPesquisa {
    QString Nome;
    QString Dica;
    bool SegueDigitacao = false;
    QString Indice;
    TListaIndice Lista = TListaIndice::Produtos;
};
// The nine options in their order.
const std::vector<TOpcaoPesquisa> &OpcoesPesquisa();
// The option of that name; null for a text that is none.
const TOpcaoPesquisa *Opcao(const QString &aNome);

extern const QString CodigoFabrica, Marca, Novos, CodigoQuva, ParteDescricao, ParteAplicacao, DescricaoAplicacao,
    AlternadorPartida, CodigoOriginal;

// The products with their stock, inactive ones only when asked.
QStringList SqlBaseProdutos(bool aMostrarInativos);
// The products in promotion today, with their stock.
QStringList SqlPromocao(bool aMostrarInativos);
// The statement Enter runs for an option, empty for the options that only move in the list. "Novos"
// takes the parameter :dataCadastro. Codes are compared scrambled with the key, as they are stored.
QStringList SqlPesquisa(const QString &aOpcao, const QString &aTexto, const QString &aAplicacao, bool aMostrarInativos,
                        const QString &aChave);

// A stored (scrambled) stock as a number: 0 when empty or when it does not unscramble to one; a
// stored plain "0" is zero.
double Estoque(const QString &aArmazenado, const QString &aChave);
// The stock column's text: "Disponível" or "Indisponível"; a representative sees the figure itself.
QString TextoEstoque(const QString &aArmazenado, bool aRepresentante, const QString &aChave);

// The stock panel of the current product.
struct TSaldo {
    QString Legenda;      // "Disponível" or "Indisponível"
    bool Disponivel = false;
    bool MostrarSaldo = false;  // lblSaldo, representatives only
    QString Saldo;
};
TSaldo Saldo(const QString &aArmazenado, bool aRepresentante, const QString &aChave);

// Where the string occurs as a whole word, letter case ignored: (start, length) in text order.
std::vector<std::pair<int, int>> Ocorrencias(const QString &aTexto, const QString &aPalavra);

// The picture files a product may have, in the order they are tried.
QStringList CandidatosFoto(const QString &aPastaFotos, const QString &aFabricante, int aCodigo);

}  // namespace Catalogo
