// The catalogue's rules as tables: search options, statements, stock reading, highlighted words and
// picture files.
#include "Erp.Crypto.h"
#include "Tarvondo.Catalogo.h"
#include "LinhaTest.h"

#include <gtest/gtest.h>

using namespace Catalogo;

namespace {
QString S(const char *t) { return QString::fromUtf8(t); }
// Both the expected values and the functions under test scramble with this one key. The stock test
// also relies on how it scrambles "5", so another key could upset that case.
const QString Chave = QStringLiteral("7q#Lk");
}  // namespace

TEST(CatalogoRegras, NineOptionsInOrderWithHintTypingAndIndex)
{
    // One row per option, in the order the catalogue must list them. Segue is compared with
    // SegueDigitacao, Indice with the index field names and Lista with the list the index belongs
    // to.
    struct Caso {
        const char *Nome, *Dica;
        bool Segue;
        const char *Indice;
        TListaIndice Lista;
    };
    const std::vector<Caso> casos = {
        {"Código fabrica", "Digite o código desejado", true, "PRO_FAB", TListaIndice::Produtos},
        {"Marca", "Digite a marca desejada", true, "PRO_MAR;PRO_FAB", TListaIndice::Produtos},
        {"Novos", "Digite a descrição desejada", false, "PRO_DES", TListaIndice::Produtos},
        {"Código Quva", "Digite o código desejado", true, "CODIGO", TListaIndice::Produtos},
        {"Parte descrição", "Digite a desejada desejada", false, "PRO_DES", TListaIndice::Produtos},
        {"Parte aplicação", "Digite a aplicação desejada", false, "PRO_DES", TListaIndice::Produtos},
        {"Descrição + Aplicação", "Digite a descrição desejada", false, "PRO_FAB", TListaIndice::Produtos},
        {"Alternador/Partida", "Digite o código desejado", false, "CODIGOPARTIDA", TListaIndice::Partida},
        {"Código original", "Digite o código desejado", false, "CODIGOORIGINAL", TListaIndice::Originais},
    };
    // The fatal form matters: with fewer options than rows, the loop below would index past the
    // end of the list.
    ASSERT_EQ(OpcoesPesquisa().size(), casos.size());
    for (size_t i = 0; i < casos.size(); ++i) {
        const TOpcaoPesquisa &o = OpcoesPesquisa()[i];
        SCOPED_TRACE(casos[i].Nome);
        EXPECT_EQ(o.Nome, S(casos[i].Nome));
        EXPECT_EQ(o.Dica, S(casos[i].Dica));
        EXPECT_EQ(o.SegueDigitacao, casos[i].Segue);
        EXPECT_EQ(o.Indice, S(casos[i].Indice));
        EXPECT_EQ(o.Lista, casos[i].Lista);
        // Addresses are compared, not contents: Opcao must return the very element of the table,
        // so OpcoesPesquisa has to hand out the same storage on each call.
        EXPECT_EQ(Opcao(o.Nome), &o);
    }
    // Three names begin with "Código", yet the bare word finds nothing: the lookup takes the whole
    // name, not a prefix, and answers null for an unknown one.
    EXPECT_EQ(Opcao(QStringLiteral("Código")), nullptr);
}

TEST(CatalogoRegras, StatementPerOption)
{
    // The always true "WHERE 1 = 1" lets each later condition start with AND, whether or not the
    // status line comes before it.
    const QString base = QStringLiteral("SELECT PRO.*,\nESTOQUESALDO.ESTOQUE\nFROM PRO\n"
                                        "LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO\nWHERE 1 = 1\n");
    // Added when inactive products are not asked for; the rows with Inativos set to true expect
    // the statement without it.
    const QString ativos = QStringLiteral("AND PRO.STATUS <> 'INATIVO'\n");
    const QString originalCifrado = Erp::Criptografar(QStringLiteral("9X'1"), Chave);
    struct Caso {
        QString Opcao, Texto, Aplicacao;
        bool Inativos;
        QString Sql;
    };
    // Typed quotes are doubled: D'AGUA becomes '%D''AGUA%'. For the two scrambled codes the order
    // matters: the text is scrambled first and the quotes of the result are doubled after, since
    // scrambling may itself yield a quote. The last three options, found through an index, expect
    // no statement at all.
    const std::vector<Caso> casos = {
        {Novos, S("D'AGUA"), {}, false,
         base + ativos + S("AND PRO.PRO_DTC >= :dataCadastro\nAND PRO.PRO_DES COLLATE WIN_PTBR LIKE '%D''AGUA%'")},
        {ParteDescricao, S("BOMBA"), {}, true, base + S("AND PRO.PRO_DES COLLATE WIN_PTBR LIKE '%BOMBA%'")},
        {ParteAplicacao, S("GOL"), {}, false, base + ativos + S("AND PRO.PRO_APL LIKE '%GOL%'")},
        {DescricaoAplicacao, S("BOMBA"), S("GOL G5"), false,
         base + ativos + S("AND PRO.PRO_DES COLLATE WIN_PTBR LIKE 'BOMBA%'\nAND PRO_APL LIKE '%GOL G5%'")},
        {CodigoOriginal, S("9X'1"), {}, false,
         S("SELECT PRO.*,\nPROCO.CODIGOORIGINAL,\nESTOQUESALDO.ESTOQUE\nFROM PRO\nINNER JOIN PROCO ON PROCO.PROCODIGO = PRO.CODIGO\n"
           "LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO\nWHERE 1 = 1\n") +
             ativos + S("AND PROCO.CODIGOORIGINAL = '") + QString(originalCifrado).replace(QLatin1Char('\''), S("''")) + S("'")},
        {AlternadorPartida, S("AB-1"), {}, true,
         base + S("AND CODIGO IN ( SELECT PROCODIGO FROM PROPART WHERE CODIGOPARTIDA = '") +
             QString(Erp::Criptografar(S("AB-1"), Chave)).replace(QLatin1Char('\''), S("''")) + S("')")},
        {CodigoFabrica, S("12"), {}, false, {}},
        {Marca, S("BOSCH"), {}, false, {}},
        {CodigoQuva, S("12"), {}, false, {}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Opcao.toStdString(), [&] {
        // Joining an empty list gives an empty string, which equals the default QString of the
        // rows that expect no statement.
        EXPECT_EQ(SqlPesquisa(c.Opcao, c.Texto, c.Aplicacao, c.Inativos, Chave).join(QLatin1Char('\n')), c.Sql);
    });
    // Both ends count: a promotion that starts or finishes today is still listed.
    const QString promocao = QStringLiteral("SELECT PRO.*,\nESTOQUESALDO.ESTOQUE\nFROM PRO\n"
                                            "LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO\n"
                                            "WHERE ( CURRENT_DATE >= PRO.INICIOPROMOCAO ) AND ( CURRENT_DATE <= PRO.FINALPROMOCAO )");
    // Here true means that inactive products are included, so the status condition appears only in
    // the second statement.
    EXPECT_EQ(SqlPromocao(true).join(QLatin1Char('\n')), promocao);
    EXPECT_EQ(SqlPromocao(false).join(QLatin1Char('\n')), promocao + S("\nAND STATUS <> 'INATIVO'"));
    // The scrambled code is not the typed one: the comparison is against what is stored.
    EXPECT_NE(originalCifrado, S("9X'1"));
}

TEST(CatalogoRegras, StockIsJudgedFromTheUnscrambledFigure)
{
    // With this key "5" scrambles to a text below "0": still a positive stock.
    const QString cinco = Erp::Criptografar(S("5"), Chave);
    // Guards the premise of the first row: if "5" no longer scrambled to something below "0", that
    // row would pass without testing what it is there for.
    ASSERT_LT(cinco, S("0"));
    // Numero is what Estoque must return; Cliente and Representante are the texts for the flag
    // false and true. The customer gets only a word, the representative the figure when it is
    // above zero.
    struct Caso {
        const char *Nome;
        QString Armazenado;
        double Numero;
        const char *Cliente, *Representante;
    };
    const std::vector<Caso> casos = {
        {"scrambled below \"0\"", cinco, 5, "Disponível", "5"},
        {"plain zero", S("0"), 0, "Indisponível", "Indisponível"},
        {"scrambled zero", Erp::Criptografar(S("0"), Chave), 0, "Indisponível", "Indisponível"},
        {"negative", Erp::Criptografar(S("-3"), Chave), -3, "Indisponível", "Indisponível"},
        {"decimal", Erp::Criptografar(S("12,5"), Chave), 12.5, "Disponível", "12,5"},
        {"not a number", Erp::Criptografar(S("abc"), Chave), 0, "Indisponível", "Indisponível"},
        {"empty", QString(), 0, "Indisponível", "Indisponível"},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The stored text uses a decimal comma, so "12,5" must come back as 12.5. Text that is no
        // number, and an empty one, count as 0.
        EXPECT_DOUBLE_EQ(Estoque(c.Armazenado, Chave), c.Numero);
        EXPECT_EQ(TextoEstoque(c.Armazenado, false, Chave), S(c.Cliente));
        EXPECT_EQ(TextoEstoque(c.Armazenado, true, Chave), S(c.Representante));
        const TSaldo cliente = Saldo(c.Armazenado, false, Chave);
        const TSaldo representante = Saldo(c.Armazenado, true, Chave);
        EXPECT_EQ(cliente.Disponivel, c.Numero > 0);
        EXPECT_EQ(cliente.Legenda, c.Numero > 0 ? S("Disponível") : S("Indisponível"));
        EXPECT_FALSE(cliente.MostrarSaldo);
        EXPECT_EQ(representante.MostrarSaldo, c.Numero > 0);
        // Without stock the figure stays empty even for a representative, while TextoEstoque gives
        // "Indisponível" for the same input.
        EXPECT_EQ(representante.Saldo, c.Numero > 0 ? S(c.Representante) : QString());
    });
}

TEST(CatalogoRegras, HighlightedRangesAreWholeWordsIgnoringCase)
{
    // Faixas holds pairs of start and length, counted in QString characters and not in UTF-8
    // bytes.
    struct Caso {
        const char *Texto, *Palavra;
        std::vector<std::pair<int, int>> Faixas;
    };
    // In the first row "gol" matches at 0 and at 9, but not inside GOLF. A hyphen ends a word, so
    // GOL in "VW-GOL" starts at 3. The Ô takes two bytes in the source but one character, hence
    // {0, 6} and {7, 6}. An empty word marks nothing.
    const std::vector<Caso> casos = {
        {"GOL G5 / gol g6 / GOLF", "gol", {{0, 3}, {9, 3}}},
        {"PALIO, Palio Weekend", "palio", {{0, 5}, {7, 5}}},
        {"UNO MILLE", "MIL", {}},
        {"S10 2.8 S10", "S10", {{0, 3}, {8, 3}}},
        {"CORSA", "", {}},
        {"aaa", "aa", {}},
        {"VW-GOL", "GOL", {{3, 3}}},
        {"ÔNIBUS ônibus", "ÔNIBUS", {{0, 6}, {7, 6}}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Texto, [&] {
        EXPECT_EQ(Ocorrencias(S(c.Texto), S(c.Palavra)), c.Faixas);
    });
}

TEST(CatalogoRegras, PictureCandidatesInTheirOrder)
{
    // The code's files come before those of the number, which is padded to six digits (42 gives
    // 000042), and JPG comes before BMP. The order carries meaning, because the product page shows
    // the last candidate that exists.
    EXPECT_EQ(CandidatosFoto(S("/f/"), S("AB-12"), 42),
              (QStringList{S("/f/AB-12.JPG"), S("/f/AB-12.BMP"), S("/f/000042.JPG"), S("/f/000042.BMP")}));
}
