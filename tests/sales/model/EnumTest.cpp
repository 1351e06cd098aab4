/*
 * Checks the program's labelled enumerations against a hand-written table of identifiers and
 * labels, and pins down how TLabelledEnum parses text, binds to its labels and registers them.
 * AllTables() hides each enumeration's type behind a TEnumTable, so that one loop can run the same
 * checks over the whole table and compare it with the start-up registration list. The next tests
 * take single cases on the program's own types. Registered labels are static state that outlives
 * the records, so the tests that add and clear labels use TCorTeste and a fixture that clears up
 * after them.
 */
#include "Ecommerce.Enums.h"
#include "Enum.h"
#include "Erp.PedidoDeVenda.Enums.h"
#include "Erp.RMA.Enums.h"
#include "Tarvondo.Enums.Registro.h"
#include "Tarvondo.Sincronizacao.Enums.h"
#include "Tarvondo.TipoUsuario.Enum.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

// GoogleTest finds this by argument-dependent lookup when an assertion fails, so it stands outside
// the unnamed namespace. It prints the ordinal and not the label, because Label() throws for a
// record that holds 255 and the failure message would be lost.
template <typename T>
void PrintTo(const TLabelledEnum<T> &e, std::ostream *os)
{
    *os << "ordinal " << int(static_cast<T>(e));
}

namespace {

// The literals hold accented letters as UTF-8. Decoding them as such makes "Não" three characters;
// read byte by byte it would be four and would match no label.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Every enumeration with its identifiers and labels, in start-up registration order.
struct TEnumTable {
    // Compared by address with the start-up list, so it has to be the very object that
    // EnumTypeInfo<T>() returns, not a copy.
    const TEnumTypeInfo *Type;
    // Takes a plain int so that the tests can also pass ordinals that the enumeration doesn't
    // have, such as 255 or i + 256.
    std::function<QString(int)> Label;
    std::function<QString(int)> ValueName;
    // Returns the ordinal that was found, or 255 when the text matches neither an identifier nor a
    // label.
    std::function<int(const QString &)> Parse;
    std::function<QStringList()> Registered;
    // The position of a row is the ordinal it describes: in the TTipoUsuario table, row 2 says
    // that ordinal 2 is "Vendedor". A row put in the wrong place makes the rows after it fail too.
    std::vector<std::pair<const char *, const char *>> Rows;  // identifier, label
};

// The lambdas capture nothing; T is compiled into each of them. That gives enumerations of
// different types the same TEnumTable type, so they fit in one vector.
template <typename T>
TEnumTable Table(std::vector<std::pair<const char *, const char *>> rows)
{
    // The values are matched to the fields by position. The label, identifier and parse functions
    // have similar signatures, so swapping Label and ValueName here would still compile.
    return {&EnumTypeInfo<T>(),
            [](int i) { return TLabelledEnum<T>(i).Label(); },
            [](int i) { return TLabelledEnum<T>(i).ValueName(); },
            [](const QString &s) { return TLabelledEnum<T>(s).Ordinal(); },
            [] { return TLabelledEnum<T>::GetTypeLabels(EnumContextDefault); },
            std::move(rows)};
}

// Two orders count here: the tables follow the start-up registration list, and the rows in each
// table follow the ordinals. Labels are compared letter by letter, so spellings that differ from
// the identifier, such as "ProdutosCodigosOriginal" for ProdutosCodigosOriginais, have to stay
// exactly as they are.
std::vector<TEnumTable> AllTables()
{
    return {
        Table<TTipoUsuario>({{"Desconhecido", "desconhecido"}, {"Cliente", "cliente"}, {"Vendedor", "vendedor"}}),
        Table<TTipoPedido>({{"Desconhecido", "Desconhecido"}, {"Tarvondo", "PedidoTarvondo"},
                            {"TarvondoVarejo", "PedidoTarvondoVarejo"}, {"TarvondoAcrescimo", "PedidoTarvondoAcrescimo"},
                            {"Ecommerce", "PedidoEcommerce"}, {"Pimsa", "PedidoPimsa"}, {"Atacado", "PedidoAtacado"},
                            {"Varejo", "PedidoVarejo"}}),
        Table<TPrioridadeDespachoPedido>({{"NaoDefinido", "Não definido"},
                                          {"UrgenteClienteNoBalcao", "1 - CLIENTE ESTA NO BALCAO (URGENTE)"},
                                          {"Entrega", "2 - VAI ENTREGAR"},
                                          {"ClienteRetiraNaLoja", "3 - CLIENTE VEM RETIRAR NA EMPRESA"},
                                          {"DespacharMercadoria", "4 - DESPACHAR MERCADORIA"}}),
        Table<TFormaEntregaTarvondo>({{"RetirarNaLoja", "Retirar na loja - Grátis"},
                                      {"RetirarNoBalcaoUrgente", "Retirar no balcão (Urgente) - Grátis"},
                                      {"Transportadora", "Transportadora"}}),
        Table<TRmaModalidadeVenda>({{"Atacado", "ATACADO"}, {"Varejo", "VAREJO"}}),
        Table<TRmaTipoDevolucao>({{"DevolucaoNormal", "NORMAL"}, {"DevolucaoGarantia", "GARANTIA"}}),
        Table<TRmaDocFiscalVenda>({{"NotaFiscal", "NotaFiscal"}, {"CupomECF", "CupomECF"}, {"NFe", "NFe"},
                                   {"NFCe", "NFCe"}, {"CupomFiscalEletronico", "CupomFiscalEletronico"}}),
        Table<TRmaResponsavel>({{"Comprador", "COMPRADOR"}, {"Empresa", "EMPRESA"}, {"Fornecedor", "FORNECEDOR"}}),
        Table<TRmaStatusAutorizacao>({{"Pendente", "PENDENTE"}, {"Indisponivel", "INDISPONIVEL"},
                                      {"AutorizadaParcialmente", "AUTORIZADA_PARCIALMENTE"},
                                      {"Autorizada", "AUTORIZADA"},
                                      {"QuantidadeNaoAtendidaTotalmente", "QTDE_NAO_ATENDIDA_TOTALMENTE"}}),
        Table<TRmaMotivoAutorizacao>({{"CriteriosAtendidos", "CRITERIOS_ATENDIDOS"},
                                      {"ProdutoNaoPermitido", "PRODUTO_NAO_PERMITIDO"},
                                      {"NecessarioAutorizacao", "NECESSARIO_AUTORIZACAO"},
                                      {"SemVendasElegiveis", "SEM_VENDAS_ELEGIVEIS"},
                                      {"TodasVendasJaDevolvidas", "TODAS_VENDAS_DEVOLVIDAS"},
                                      {"SemVendasSuficientes", "SEM_VENDAS_SUFICIENTES"}}),
        Table<TRmaModuloOrigem>({{"Tarvondo", "Tarvondo"}, {"Erp", "ERP"}}),
        Table<TRmaResponsavelGarantia>({{"Fabricante", "FABRICANTE"}, {"Empresa", "EMPRESA"},
                                        {"SemGarantia", "SEM GARANTIA"}}),
        Table<TRmaTipoPeriodoGarantia>({{"Dias", "dias"}, {"Meses", "meses"}, {"Anos", "anos"}}),
        Table<TRmaRegimeCliente>({{"NaoInformado", "0"}, {"SimplesNacional", "1"},
                                  {"SimplesNacionalExcessoReceita", "2"}, {"RegimeNormal", "3"},
                                  {"Microempreendedor", "4"}}),
        Table<TTabelaSincronismo>({{"Produtos", "Produtos"}, {"EstoqueProdutos", "EstoqueProdutos"},
                                   {"ProdutosAplicacao", "ProdutosAplicacao"},
                                   {"ProdutosCodigosSimilares", "ProdutosCodigosSimilares"},
                                   {"ProdutosCodigosPartida", "ProdutosCodigosPartida"},
                                   {"ProdutosCodigosOriginais", "ProdutosCodigosOriginal"}, {"Pedidos", "Pedidos"},
                                   {"ItensPedidos", "ItensPedidos"}, {"Clientes", "Clientes"},
                                   {"FormaPagamento", "FormaPagamento"}, {"Parametros", "Parametros"},
                                   {"Empresas", "Empresas"}, {"LimitesTipoPagamento", "LimitesTipoPagamento"},
                                   {"Variantes", "Variantes"}, {"VariantesI", "VariantesI"},
                                   {"VariantesIFab", "VariantesIFab"}, {"VariantesIGrps", "VariantesIGrps"},
                                   {"VariantesIApl", "VariantesIApl"}, {"Marca", "Marca"}, {"Modelo", "Modelo"},
                                   {"AnoMod", "AnoMod"}, {"ProApl", "Proapl"}, {"ProAplAnoMod", "ProaplAnoMod"},
                                   {"Grp", "Grp"}, {"Grps", "Grps"}, {"Rep", "ReservaProdutos"}}),
        Table<TStatusSincronismo>({{"Sucesso", "Sucesso"}, {"Erro", "Erro"}}),
        Table<TTipoPlataforma>({{"tpDesconhecida", "Desconhecida"}, {"tpMercadoLivre", "Mercado Livre"},
                                {"tpMagento", "Magento"}, {"tpNuvemShop", "Nuvemshop"},
                                {"tpAmazon", "Amazon Marketplace"}, {"tpMagalu", "Magalu"},
                                {"tpMadeira", "Madeira Madeira"}, {"tpShopee", "Shopee"}, {"tpLeroy", "Leroy Merlin"},
                                {"tpOlist", "Olist"}, {"tpPluggto", "Plugg.To"}, {"tpZoom", "Zoom"}, {"tpB2W", "B2W"},
                                {"tpCNova", "CNova"}, {"tpDafiti", "Dafiti"}, {"tpMobly", "Mobly"},
                                {"tpNetshoes", "Netshoes"}, {"tpRicardoEletro", "Ricardo Eletro"},
                                {"tpSaraiva", "Saraiva"}, {"tpCarrefour", "Carrefour"}, {"tpBuscape", "Buscape"},
                                {"tpCentauro", "Centauro"}, {"tpAlephCRM", "AlephCRM"}, {"tpPimsa", "Pimsa"},
                                {"tpMagis5", "Magis5"}, {"tpCasasBahia", "Via Varejo"},
                                {"tpAliExpress", "Aliexpress"}, {"tpPedidoTeste", "PedidoTeste"}}),
        Table<TStatusPublicacaoMercadoLivre>({{"spPublicado", "Publicado"}, {"spNaoPublicado", "Não Publicado"},
                                              {"spPausado", "Pausado"}, {"spExcluido", "Excluído"},
                                              {"spComErro", "Erro na publicação"}, {"spSobRevisao", "Proíbido"}}),
        Table<TStatusIntegracaoMagis5>({{"Ativo", "Ativo"}, {"Excluido", "Excluído"},
                                        {"NaoIntegrado", "Não integrado"}, {"ComErro", "Erro na integração"},
                                        {"PausadoAlteracaoQMMV", "Pausado-QMMV"}}),
        Table<TStatusCatalogoAlephCRM>({{"scNovo", "Novo"}, {"scAprovado", "Aprovado"},
                                        {"scObservacao", "Observação"},
                                        {"scObservacaoCorrigido", "Observação corrigido"},
                                        {"scObservacaoRejeitado", "Observação rejeitado"},
                                        {"scExcluido", "Excluído"}}),
        Table<TOrigemEstoque>({{"SemEstoque", "Sem Estoque"}, {"Proprio", "Próprio"}, {"Pimsa", "Pimsa"},
                               {"Misto", "Misto"}}),
    };
}

// Raises a to z alone, which is the folding the parser is expected to undo. "Não definido" becomes
// "NãO DEFINIDO". QString::toUpper() would also turn ã into Ã, and that text is expected to match
// nothing.
QString UpperAscii(const QString &s)
{
    QString r = s;
    // ASCII capitals lie 32 below their small letters: 'a' is 97 and becomes 65, 'A'.
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

}  // namespace

// A new enumeration with start-up labels needs a table in AllTables() at the same position, or the
// size check stops this test before any table is looked at.
TEST(LabelledEnum, EveryTableConvertsValueLabelAndIdentifierBothWays)
{
    const std::vector<TEnumTable> tables = AllTables();
    const QList<const TEnumTypeInfo *> &startup = EnumeracoesComRotulosDeInicializacao();
    // Fatal on purpose: the loop indexes the start-up list with t, which would run past its end if
    // that list were shorter.
    ASSERT_EQ(startup.size(), qsizetype(tables.size()));
    for (size_t t = 0; t < tables.size(); ++t) {
        const TEnumTable &table = tables[t];
        // The loop runs the same assertions for each enumeration, so the type name in the trace is
        // what tells whose table failed.
        SCOPED_TRACE(table.Type->Name.toStdString());
        EXPECT_EQ(startup[qsizetype(t)], table.Type) << "registration order";
        // Ordinals run from 0 without gaps, so three rows require a MaxValue() of 2. This is fatal
        // as well, because with too many rows the loop below would ask for labels of values that
        // don't exist.
        ASSERT_EQ(table.Type->MaxValue() + 1, int(table.Rows.size()));
        QStringList labels;
        for (int i = 0; i < int(table.Rows.size()); ++i) {
            const QString identifier = S(table.Rows[i].first);
            const QString label = S(table.Rows[i].second);
            labels << label;
            EXPECT_EQ(table.Label(i), label);
            EXPECT_EQ(table.ValueName(i), identifier);
            // Label and identifier must both lead back to the same ordinal. This holds only while
            // no label is spelled like the identifier of another value in the same enumeration,
            // since identifiers are tried first.
            EXPECT_EQ(table.Parse(label), i) << label.toStdString();
            EXPECT_EQ(table.Parse(identifier), i) << identifier.toStdString();
            EXPECT_EQ(table.Parse(UpperAscii(label)), i) << label.toStdString();
            EXPECT_EQ(table.Parse(identifier.toLower()), i) << identifier.toStdString();
            // An integer is cut to its low eight bits.
            EXPECT_EQ(table.Label(i + 256), label);
        }
        // Compares the whole registered list, so a missing, extra or misplaced label shows up even
        // if the single lookups passed.
        EXPECT_EQ(table.Registered(), labels);
        // The first ordinal past the end: Label(3) for the three values of TTipoUsuario. It must
        // throw and not return an empty text.
        EXPECT_THROW(table.Label(int(table.Rows.size())), ERangeError);
        // 255 is what a record holds after a failed parse, so asking such a record for its label
        // throws too.
        EXPECT_THROW(table.Label(255), ERangeError);
        // A null string counts as unmatched text and raises no error.
        EXPECT_EQ(table.Parse(QString()), 255);
        EXPECT_EQ(table.Parse(QStringLiteral("xyz")), 255);
    }
}

TEST(LabelledEnum, ParsingTriesIdentifiersThenLabelsWithAsciiCaseFolding)
{
    // Each lambda below has its own type, and std::function brings them together in one array. The
    // ordinal is 255 where the text must match nothing.
    struct Case {
        const char *what;
        std::function<int(const QString &)> parse;
        const char *text;
        int ordinal;
    };
    const auto user = [](const QString &s) { return TLabelledEnum<TTipoUsuario>(s).Ordinal(); };
    const auto order = [](const QString &s) { return TLabelledEnum<TTipoPedido>(s).Ordinal(); };
    const auto priority = [](const QString &s) { return TLabelledEnum<TPrioridadeDespachoPedido>(s).Ordinal(); };
    const auto delivery = [](const QString &s) { return TLabelledEnum<TFormaEntregaTarvondo>(s).Ordinal(); };
    const auto table = [](const QString &s) { return TLabelledEnum<TTabelaSincronismo>(s).Ordinal(); };
    const auto regime = [](const QString &s) { return TLabelledEnum<TRmaRegimeCliente>(s).Ordinal(); };
    const auto status = [](const QString &s) { return TLabelledEnum<TRmaStatusAutorizacao>(s).Ordinal(); };
    const auto reason = [](const QString &s) { return TLabelledEnum<TRmaMotivoAutorizacao>(s).Ordinal(); };
    const auto platform = [](const QString &s) { return TLabelledEnum<TTipoPlataforma>(s).Ordinal(); };
    const auto stock = [](const QString &s) { return TLabelledEnum<TOrigemEstoque>(s).Ordinal(); };
    const auto ml = [](const QString &s) { return TLabelledEnum<TStatusPublicacaoMercadoLivre>(s).Ordinal(); };
    const auto magis5 = [](const QString &s) { return TLabelledEnum<TStatusIntegracaoMagis5>(s).Ordinal(); };
    const auto aleph = [](const QString &s) { return TLabelledEnum<TStatusCatalogoAlephCRM>(s).Ordinal(); };
    // The near misses matter as much as the hits. "PROPRIO" gives 1 because it matches the
    // identifier Proprio, not the label "Próprio", while "Retirar na loja - Gratis" has no such
    // identifier to fall back on and gives 255. Digits are matched as label text and not
    // converted, so "2" is found but " 2" is not. The same label may mean different ordinals in
    // different enumerations: "Excluído" is 3, 1 and 5 in the last three cases.
    const Case cases[] = {
        {"user label", user, "vendedor", 2},
        {"user identifier", user, "Vendedor", 2},
        {"user capitals", user, "VENDEDOR", 2},
        {"order label", order, "PedidoTarvondo", 1},
        {"order identifier", order, "Tarvondo", 1},
        {"add-on label", order, "PedidoTarvondoAcrescimo", 3},
        {"add-on identifier", order, "TarvondoAcrescimo", 3},
        {"a prefix matches nothing", order, "Pedido", 255},
        {"blank", order, " ", 255},
        {"accented capital is not folded", priority, "NÃO DEFINIDO", 255},
        {"ASCII letters are folded", priority, "NãO DEFINIDO", 0},
        {"delivery label", delivery, "Retirar na loja - Grátis", 0},
        {"delivery label without accent", delivery, "Retirar na loja - Gratis", 255},
        {"delivery identifier", delivery, "transportadora", 2},
        {"table identifier", table, "Rep", 25},
        {"table label", table, "ReservaProdutos", 25},
        {"singular label", table, "ProdutosCodigosOriginal", 5},
        {"regime label", regime, "2", 2},
        {"regime identifier", regime, "SimplesNacionalExcessoReceita", 2},
        {"regime out of range", regime, "5", 255},
        {"regime with a space", regime, " 2", 255},
        {"status in small letters", status, "autorizada", 3},
        {"status with a space", status, "AUTORIZADA PARCIALMENTE", 255},
        {"reason label with JA", reason, "TODAS_VENDAS_JA_DEVOLVIDAS", 255},
        {"reason identifier", reason, "TodasVendasJaDevolvidas", 4},
        {"platform label", platform, "Pimsa", 23},
        {"platform identifier", platform, "tpPimsa", 23},
        {"platform label in small letters", platform, "via varejo", 25},
        {"identifier without prefix", platform, "CasasBahia", 255},
        {"stock identifier and label", stock, "Pimsa", 2},
        {"stock label without accent", stock, "PROPRIO", 1},
        {"stock label without accent, small", stock, "proprio", 1},
        {"stock label", stock, "Próprio", 1},
        {"Excluído, marketplace", ml, "Excluído", 3},
        {"Excluído, Magis5", magis5, "Excluído", 1},
        {"Excluído, AlephCRM", aleph, "Excluído", 5},
    };
    // The expectation isn't fatal, so one run reports all the failing cases, each under its
    // description.
    for (const Case &c : cases)
        EXPECT_EQ(c.parse(S(c.text)), c.ordinal) << c.what;
}

// A record starts with a value alone and attaches to its context's labels when a text is first
// asked for. Bound() makes that step visible, which is why the checks on it stand before and after
// the conversions.
TEST(LabelledEnum, RecordBindsOnFirstNeedAndComparesWithTextsAndOrdinals)
{
    // A default record holds ordinal 0, here Desconhecido. Converting it to QString needs the
    // label, and that is what binds it.
    TLabelledEnum<TTipoUsuario> fresh;
    EXPECT_FALSE(fresh.Bound());
    EXPECT_EQ(QString(fresh), QStringLiteral("desconhecido"));
    EXPECT_TRUE(fresh.Bound());
    EXPECT_EQ(fresh.Context(), QStringLiteral("EnumContextDefault"));
    EXPECT_EQ(fresh.TypeName(), QStringLiteral("TTipoUsuario"));

    const TLabelledEnum<TTipoUsuario> fromValue = TTipoUsuario::Vendedor;
    EXPECT_FALSE(fromValue.Bound());
    // The helper must not bind the record as a side effect, so Bound() is checked again after the
    // call.
    EXPECT_TRUE(TTipoUsuarioHelper::EhVendedor(fromValue));
    EXPECT_FALSE(fromValue.Bound()) << "the type tests read the value alone";
    EXPECT_EQ(fromValue.Ordinal(), 2);
    EXPECT_EQ(fromValue.ValueName(), QStringLiteral("Vendedor"));

    // Only the low eight bits are kept: 258 - 256 = 2, which is TarvondoVarejo.
    EXPECT_EQ(TLabelledEnum<TTipoPedido>(258).Value(), TTipoPedido::TarvondoVarejo);
    EXPECT_EQ(TLabelledEnum<TTipoPedido>::AsString(TTipoPedido::Desconhecido), QStringLiteral("Desconhecido"));

    // Comparison with a text folds ASCII letters only, as parsing does, so "NãO" fits and "NÃO"
    // does not. Comparison with an int goes by ordinal.
    const TLabelledEnum<TPrioridadeDespachoPedido> priority = TPrioridadeDespachoPedido::NaoDefinido;
    EXPECT_TRUE(priority == S("NãO DEFINIDO"));
    EXPECT_FALSE(priority == S("NÃO DEFINIDO"));
    EXPECT_TRUE(priority != S("NÃO DEFINIDO"));
    EXPECT_TRUE(priority == 0);
    EXPECT_TRUE(priority != 1);

    // A text that matched nothing holds ordinal 255: no ordinal, text or label fits it.
    const TLabelledEnum<TTipoPedido> none = QStringLiteral("xyz");
    EXPECT_EQ(none.Ordinal(), 255);
    // Covers the eight ordinals of TTipoPedido, 0 to 7.
    for (int i = 0; i <= 7; ++i)
        EXPECT_FALSE(none == i) << i;
    // Label() throws for an unmatched record, whereas ValueName() below returns an empty text.
    // Code that may hold such a record has to treat the two differently.
    EXPECT_THROW(none.Label(), ERangeError);
    // The unmatched text is not remembered. Comparing with the same text is false, even though
    // that text would itself parse to 255.
    EXPECT_FALSE(none == QStringLiteral("xyz"));
    EXPECT_TRUE(none.ValueName().isEmpty());
    // An unknown user type must pass none of the three type tests, not even EhDesconhecido: 255 is
    // not the same as Desconhecido, which is 0. The braced list gives one pointer type, so the
    // three helpers have to share a signature.
    for (auto test : {&TTipoUsuarioHelper::EhCliente, &TTipoUsuarioHelper::EhVendedor,
                      &TTipoUsuarioHelper::EhDesconhecido})
        EXPECT_FALSE(test(TLabelledEnum<TTipoUsuario>(QStringLiteral("gerente"))));
}

// The default context of TTipoUsuario already has its labels from start-up. Registering it again
// is ignored without an exception, even though the new labels differ, and the context name is
// matched ignoring case.
TEST(LabelledEnum, ASecondRegistrationOfTheSameTypeAndContextChangesNothing)
{
    TLabelledEnum<TTipoUsuario>::SetTypeLabels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                               QStringLiteral("enumcontextdefault"));
    EXPECT_EQ(TLabelledEnum<TTipoUsuario>(TTipoUsuario::Vendedor).Label(), QStringLiteral("vendedor"));
    EXPECT_EQ(TLabelledEnum<TTipoUsuario>(QStringLiteral("c")).Ordinal(), 255) << "no alias was added";
    // Asking for a context that was not registered returns an empty list and does not throw.
    EXPECT_TRUE(TLabelledEnum<TTipoUsuario>::GetTypeLabels(QStringLiteral("OutroContexto")).isEmpty());
}

// An enumeration of the tests alone, so that registering and clearing touches no label of the program.
enum class TCorTeste : uint8_t { Azul, Verde, Vermelho };
// The specialisation has to be declared before anything uses EnumTypeInfo<TCorTeste>(); a use
// further up would instantiate the general template first.
template <>
const TEnumTypeInfo &EnumTypeInfo<TCorTeste>()
{
    // Built on the first call and kept until the program ends, so each call returns the same
    // address. Type information is compared by address in the table test above.
    static const TEnumTypeInfo info{QStringLiteral("TCorTeste"),
                                    {QStringLiteral("Azul"), QStringLiteral("Verde"), QStringLiteral("Vermelho")},
                                    {}};
    return info;
}

namespace {
using TCor = TLabelledEnum<TCorTeste>;

// Gives each test an empty set of TCorTeste labels to start from, whatever order the tests run in.
// The tests themselves never clear up at their end.
class LabelRegistry : public ::testing::Test {
protected:
    // GoogleTest calls this after a failed test as well, so labels left by a failure don't reach
    // the next one.
    void TearDown() override
    {
        // Lists the contexts that the tests of this fixture use. A test that registers another
        // context has to add it here, or its aliases stay and may clash with later registrations.
        for (const QString &c : {EnumContextDefault, QStringLiteral("Ctx1"), QStringLiteral("Ctx2")}) {
            // Clearing a context without labels throws, and most tests fill only some of the
            // three. The try block stands inside the loop so that one empty context doesn't keep
            // the rest from being cleared.
            try {
                TCor::ClearTypeLabels(c);
            } catch (const EArgumentException &) {
            }
        }
    }
};
}  // namespace

TEST_F(LabelRegistry, WithoutLabelsTheIdentifierIsTheTextAndClearingFails)
{
    EXPECT_EQ(TCor(TCorTeste::Verde).Label(), QStringLiteral("Verde"));
    // Clearing, unlike reading, treats a context without labels as an error.
    EXPECT_THROW(TCor::ClearTypeLabels(EnumContextDefault), EArgumentException);
}

TEST_F(LabelRegistry, LabelsOfEveryContextParseButOnlyTheRecordsContextNamesTheValue)
{
    // Two labels for three values are accepted. They go to Azul and Verde by position, and
    // Vermelho is left with an empty one, as the list read back below shows.
    TCor::SetTypeLabels({QStringLiteral("celeste"), QStringLiteral("oliva")}, QStringLiteral("Ctx1"));
    EXPECT_EQ(TCor(QStringLiteral("OLIVA")).Value(), TCorTeste::Verde);
    // The record uses the default context, which has no labels yet, so "oliva" from Ctx1 helps to
    // parse but isn't shown.
    EXPECT_EQ(TCor(TCorTeste::Verde).Label(), QStringLiteral("Verde"));
    EXPECT_EQ(TCor::GetTypeLabels(QStringLiteral("Ctx1")),
              (QStringList{QStringLiteral("celeste"), QStringLiteral("oliva"), QString()}));

    // An empty label and a missing one fall back to the identifier; a label spelled like another value's
    // identifier loses to that identifier.
    TCor::SetTypeLabels({QString(), QStringLiteral("verde-mata")}, EnumContextDefault);
    // "AZUL" becomes a label of Vermelho although it is spelled like the identifier Azul.
    // Registration accepts this; the clash is settled when parsing, where "azul" gives Azul.
    TCor::SetTypeLabels({QString(), QString(), QStringLiteral("AZUL")}, QStringLiteral("Ctx2"));
    EXPECT_EQ(TCor(TCorTeste::Azul).Label(), QStringLiteral("Azul"));
    EXPECT_EQ(TCor(TCorTeste::Verde).Label(), QStringLiteral("verde-mata"));
    // Vermelho has a label in Ctx2 only, so in the default context its identifier is shown, not
    // "AZUL".
    EXPECT_EQ(TCor(TCorTeste::Vermelho).Label(), QStringLiteral("Vermelho"));
    EXPECT_EQ(TCor(QStringLiteral("azul")).Value(), TCorTeste::Azul);

    // Clearing one context (its name compared ignoring ASCII case) leaves the others' aliases.
    TCor::ClearTypeLabels(QStringLiteral("CTX1"));
    // "oliva" was known through Ctx1 alone and is gone, while "verde-mata" from the default
    // context still parses.
    EXPECT_EQ(TCor(QStringLiteral("oliva")).Ordinal(), 255);
    EXPECT_EQ(TCor(QStringLiteral("verde-mata")).Value(), TCorTeste::Verde);
    EXPECT_TRUE(TCor::GetTypeLabels(QStringLiteral("Ctx1")).isEmpty());
}

// Aliases are shared between the contexts of a type, so a label must be new among them all,
// ignoring case. A refused call must leave nothing behind, neither the context nor part of its
// labels.
TEST_F(LabelRegistry, DuplicateAliasOrTooManyLabelsIsRefusedWithoutTrace)
{
    TCor::SetTypeLabels({QStringLiteral("celeste"), QStringLiteral("oliva")}, QStringLiteral("Ctx1"));
    // "CELESTE" would name Verde in Ctx2, but "celeste" already names Azul in Ctx1. The valid
    // "rubi" stands first in the list to show that labels ahead of the clash aren't kept either.
    EXPECT_THROW(TCor::SetTypeLabels({QStringLiteral("rubi"), QStringLiteral("CELESTE")}, QStringLiteral("Ctx2")),
                 EArgumentException);
    EXPECT_TRUE(TCor::GetTypeLabels(QStringLiteral("Ctx2")).isEmpty());
    EXPECT_EQ(TCor(QStringLiteral("rubi")).Ordinal(), 255);

    // Four labels for three values: the last would have no ordinal to belong to.
    EXPECT_THROW(TCor::SetTypeLabels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                      QStringLiteral("d")},
                                     QStringLiteral("Ctx2")),
                 EArgumentException);
    // The clash may also lie within a single list, where "rubi" and "Rubi" are the same alias.
    EXPECT_THROW(TCor::SetTypeLabels({QStringLiteral("rubi"), QStringLiteral("Rubi")}, QStringLiteral("Ctx2")),
                 EArgumentException);
    EXPECT_TRUE(TCor::GetTypeLabels(QStringLiteral("Ctx2")).isEmpty());

    // After a refusal the context can still be registered.
    TCor::SetTypeLabels({QStringLiteral("rubi")}, QStringLiteral("Ctx2"));
    EXPECT_EQ(TCor(QStringLiteral("rubi")).Value(), TCorTeste::Azul);
}

// The limit applies to parsing. Registering a longer label raises no error, but its text can't be
// turned back into the value.
TEST_F(LabelRegistry, TextsOf256CharactersOrMoreMatchNothing)
{
    // The two texts stand on either side of the limit, and they use different letters so that
    // neither is the beginning of the other.
    const QString long255(255, QLatin1Char('x'));
    const QString long256(256, QLatin1Char('y'));
    TCor::SetTypeLabels({long255, long256}, QStringLiteral("Ctx1"));
    EXPECT_EQ(TCor(long255).Value(), TCorTeste::Azul);
    // This 255 is the ordinal for "no match" and has nothing to do with the length limit.
    EXPECT_EQ(TCor(long256).Ordinal(), 255);
}
