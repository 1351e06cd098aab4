/*
 * Builds the SQL text of the product catalogue and turns stored stock values, application texts
 * and photo folders into something a page can show. No database or window is touched here: the
 * functions return strings, lists and small structs, which the caller runs or displays. An
 * option's name leads through Opcao to its hint and index, and the same name picks the statement
 * in SqlPesquisa. TextoEstoque and Saldo both rest on Estoque to decide whether a product is
 * available.
 */
#include "Tarvondo.Catalogo.h"

#include "Erp.Crypto.h"
#include "Rtl.SysUtils.h"
#include "U_FUNCOES.Gerais.h"

namespace Catalogo {

// These texts double as keys: Opcao and SqlPesquisa compare them whole, accents and letter case
// included.
const QString CodigoFabrica = QStringLiteral("Código fabrica");
const QString Marca = QStringLiteral("Marca");
const QString Novos = QStringLiteral("Novos");
const QString CodigoQuva = QStringLiteral("Código Quva");
const QString ParteDescricao = QStringLiteral("Parte descrição");
const QString ParteAplicacao = QStringLiteral("Parte aplicação");
const QString DescricaoAplicacao = QStringLiteral("Descrição + Aplicação");
const QString AlternadorPartida = QStringLiteral("Alternador/Partida");
const QString CodigoOriginal = QStringLiteral("Código original");

const std::vector<TOpcaoPesquisa> &OpcoesPesquisa()
{
    static const QString codigo = QStringLiteral("Digite o código desejado");
    static const QString descricao = QStringLiteral("Digite a descrição desejada");
    // Copies the name constants on the first call, so that call must come after this file's
    // globals are initialised. The three entries with SegueDigitacao true are exactly those for
    // which SqlPesquisa returns no statement; keep the two in step.
    static const std::vector<TOpcaoPesquisa> opcoes = {
        {CodigoFabrica, codigo, true, QStringLiteral("PRO_FAB"), TListaIndice::Produtos},
        {Marca, QStringLiteral("Digite a marca desejada"), true, QStringLiteral("PRO_MAR;PRO_FAB"), TListaIndice::Produtos},
        {Novos, descricao, false, QStringLiteral("PRO_DES"), TListaIndice::Produtos},
        {CodigoQuva, codigo, true, QStringLiteral("CODIGO"), TListaIndice::Produtos},
        {ParteDescricao, QStringLiteral("Digite a desejada desejada"), false, QStringLiteral("PRO_DES"), TListaIndice::Produtos},
        {ParteAplicacao, QStringLiteral("Digite a aplicação desejada"), false, QStringLiteral("PRO_DES"), TListaIndice::Produtos},
        {DescricaoAplicacao, descricao, false, QStringLiteral("PRO_FAB"), TListaIndice::Produtos},
        {AlternadorPartida, codigo, false, QStringLiteral("CODIGOPARTIDA"), TListaIndice::Partida},
        {CodigoOriginal, codigo, false, QStringLiteral("CODIGOORIGINAL"), TListaIndice::Originais},
    };
    return opcoes;
}

const TOpcaoPesquisa *Opcao(const QString &aNome)
{
    // The pointer leads into the static table, so it stays valid while the program runs and must
    // not be deleted.
    for (const TOpcaoPesquisa &o : OpcoesPesquisa())
        if (o.Nome == aNome) return &o;
    return nullptr;
}

namespace {
// In SQL a null STATUS does not satisfy <> either, so those products are left out together with
// the inactive ones.
QString Inativos() { return QStringLiteral("AND PRO.STATUS <> ") + Rtl::QuotedStr(QStringLiteral("INATIVO")); }
QString Contem(const QString &aTexto) { return Rtl::QuotedStr(QLatin1Char('%') + aTexto + QLatin1Char('%')); }
// The typed text comes in capitals: the description is compared in the application text's
// collation, which ignores letter case.
QString DescricaoComo(const QString &aPadrao) { return QStringLiteral("PRO.PRO_DES COLLATE WIN_PTBR LIKE ") + aPadrao; }

QStringList ProdutosComEstoque()
{
    // The outer join keeps products without a stock row; their ESTOQUE comes back null.
    return {QStringLiteral("SELECT PRO.*,"), QStringLiteral("ESTOQUESALDO.ESTOQUE"), QStringLiteral("FROM PRO"),
            QStringLiteral("LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO")};
}
}  // namespace

QStringList SqlBaseProdutos(bool aMostrarInativos)
{
    // The condition that is true for each row lets the callers append their own lines, which all
    // start with AND.
    QStringList l = ProdutosComEstoque() << QStringLiteral("WHERE 1 = 1");
    if (!aMostrarInativos) l << Inativos();
    return l;
}

QStringList SqlPromocao(bool aMostrarInativos)
{
    // Both comparisons include equality, so the first and last dates count as promotion days. A
    // product with either date null is left out.
    QStringList l = ProdutosComEstoque()
                    << QStringLiteral("WHERE ( CURRENT_DATE >= PRO.INICIOPROMOCAO ) AND ( CURRENT_DATE <= PRO.FINALPROMOCAO )");
    if (!aMostrarInativos) l << QStringLiteral("AND STATUS <> ") + Rtl::QuotedStr(QStringLiteral("INATIVO"));
    return l;
}

QStringList SqlPesquisa(const QString &aOpcao, const QString &aTexto, const QString &aAplicacao, bool aMostrarInativos,
                        const QString &aChave)
{
    // Stays empty when no branch matches, so the caller must test for an empty list before running
    // it. aAplicacao matters to DescricaoAplicacao alone, and aChave to the two code searches.
    QStringList l;
    if (aOpcao == Novos) {
        l = SqlBaseProdutos(aMostrarInativos);
        l << QStringLiteral("AND PRO.PRO_DTC >= :dataCadastro") << QStringLiteral("AND ") + DescricaoComo(Contem(aTexto));
    } else if (aOpcao == ParteDescricao) {
        l = SqlBaseProdutos(aMostrarInativos);
        l << QStringLiteral("AND ") + DescricaoComo(Contem(aTexto));
    } else if (aOpcao == ParteAplicacao) {
        l = SqlBaseProdutos(aMostrarInativos);
        l << QStringLiteral("AND PRO.PRO_APL LIKE ") + Contem(aTexto);
    } else if (aOpcao == CodigoOriginal) {
        // Written out instead of extending SqlBaseProdutos because it also selects from PROCO. The
        // inner join drops products without an original code and gives one row per matching PROCO
        // row.
        l = QStringList{QStringLiteral("SELECT PRO.*,"),
                        QStringLiteral("PROCO.CODIGOORIGINAL,"),
                        QStringLiteral("ESTOQUESALDO.ESTOQUE"),
                        QStringLiteral("FROM PRO"),
                        QStringLiteral("INNER JOIN PROCO ON PROCO.PROCODIGO = PRO.CODIGO"),
                        QStringLiteral("LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO"),
                        QStringLiteral("WHERE 1 = 1")};
        if (!aMostrarInativos) l << Inativos();
        // The typed code is scrambled before the comparison, so it must be the whole code: a part
        // of it would not equal the stored value.
        l << QStringLiteral("AND PROCO.CODIGOORIGINAL = ") + Rtl::QuotedStr(Erp::Criptografar(aTexto, aChave));
    } else if (aOpcao == AlternadorPartida) {
        l = SqlBaseProdutos(aMostrarInativos);
        l << QStringLiteral("AND CODIGO IN ( SELECT PROCODIGO FROM PROPART WHERE CODIGOPARTIDA = ") +
                 Rtl::QuotedStr(Erp::Criptografar(aTexto, aChave)) + QLatin1Char(')');
    } else if (aOpcao == DescricaoAplicacao) {
        l = SqlBaseProdutos(aMostrarInativos);
        // The description must start with the text, while the application may hold its text
        // anywhere: "ABC" and "XY" give the patterns 'ABC%' and '%XY%'.
        l << QStringLiteral("AND ") + DescricaoComo(Rtl::QuotedStr(aTexto + QLatin1Char('%')))
          << QStringLiteral("AND PRO_APL LIKE ") + Contem(aAplicacao);
    }
    return l;
}

double Estoque(const QString &aArmazenado, const QString &aChave)
{
    // A plain "0" is stored unscrambled, so it has to be caught before Descriptografar.
    if (aArmazenado.isEmpty() || aArmazenado == QLatin1String("0")) return 0;
    double v = 0;
    return Rtl::TryStrToFloat(Erp::Descriptografar(aArmazenado, aChave).trimmed(), v) ? v : 0;
}

QString TextoEstoque(const QString &aArmazenado, bool aRepresentante, const QString &aChave)
{
    // A negative figure counts as unavailable too, and then even a representative sees the word
    // instead of the number.
    if (Estoque(aArmazenado, aChave) <= 0) return QStringLiteral("Indisponível");
    return aRepresentante ? Erp::Descriptografar(aArmazenado, aChave) : QStringLiteral("Disponível");
}

TSaldo Saldo(const QString &aArmazenado, bool aRepresentante, const QString &aChave)
{
    TSaldo s;
    s.Disponivel = Estoque(aArmazenado, aChave) > 0;
    s.Legenda = s.Disponivel ? QStringLiteral("Disponível") : QStringLiteral("Indisponível");
    // The figure is unscrambled only for a representative with stock above zero; otherwise Saldo
    // stays an empty string.
    s.MostrarSaldo = aRepresentante && s.Disponivel;
    if (s.MostrarSaldo) s.Saldo = Erp::Descriptografar(aArmazenado, aChave);
    return s;
}

namespace {
bool Letra(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
}  // namespace

std::vector<std::pair<int, int>> Ocorrencias(const QString &aTexto, const QString &aPalavra)
{
    std::vector<std::pair<int, int>> r;
    // An empty word would be found at each position, and the boundary tests below read its first
    // and last characters.
    if (aPalavra.isEmpty()) return r;
    const int n = static_cast<int>(aPalavra.size());
    for (int i = static_cast<int>(aTexto.indexOf(aPalavra, 0, Qt::CaseInsensitive)); i >= 0;
         i = static_cast<int>(aTexto.indexOf(aPalavra, i + 1, Qt::CaseInsensitive))) {
        // A boundary is needed only where the word's own edge is a letter, digit or underscore.
        // Searching "ab" in "ab abc ab" gives (0,2) and (7,2); the one at 3 fails because "c"
        // follows it.
        const bool inicio = i == 0 || !Letra(aTexto[i - 1]) || !Letra(aPalavra[0]);
        const bool fim = i + n >= aTexto.size() || !Letra(aTexto[i + n]) || !Letra(aPalavra[n - 1]);
        if (inicio && fim) {
            r.emplace_back(i, n);
            // Together with the loop's i + 1 this resumes right after the match, so results do not
            // overlap.
            i += n - 1;
        }
    }
    return r;
}

QStringList CandidatosFoto(const QString &aPastaFotos, const QString &aFabricante, int aCodigo)
{
    // The folder is joined to the file names as it stands, so it must end with its separator.
    // Names built from the manufacturer's text come before those built from the code.
    const QString codigo6 = ZerosAEsquerda(QString::number(aCodigo), 6);
    return {aPastaFotos + aFabricante + QStringLiteral(".JPG"), aPastaFotos + aFabricante + QStringLiteral(".BMP"),
            aPastaFotos + codigo6 + QStringLiteral(".JPG"), aPastaFotos + codigo6 + QStringLiteral(".BMP")};
}

}  // namespace Catalogo
