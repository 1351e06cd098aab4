// Customers, products with their stock, and payment forms read from the catalogue tables.
#include "RepositorioFixture.h"
#include "Tarvondo.Cliente.DAOFirebird.h"
#include "Tarvondo.FormaPagamento.DAOFirebird.h"
#include "Tarvondo.Produto.DAOFirebird.h"
#include "LinhaTest.h"

// The fixture adds nothing of its own. Each test stores rows with plain SQL through Exec, builds a
// DAO, and checks the objects that come back. The customer and payment form DAOs are built on the
// engine; the product DAO takes the session, which also holds the key the stock is scrambled with.
class CatalogoRepositorioTest : public RepositorioTest {};

TEST_F(CatalogoRepositorioTest, CustomerReadsEveryColumnAndMissingGivesNull)
{
    // Columns that are easy to confuse hold different values (discounts 2.5 and 1.25, limits 10
    // and 7.75, payment types 3 and 4), so a getter reading its neighbour's column fails the test.
    Exec({QStringLiteral(
        "INSERT INTO CLI (CODIGO, CNPJ, CPF, NOMERAZAO, REGIMETRIBUTARIO, ENDERECO_COMPLETO, BAIRRO, CIDADE, UF, CEP, "
        "TELEFONE1, TELEFONE2, CELULAR, DATA_ULT_COMPRA, DESCRICAO_GRUPO, STATUS, DESCSUGERIDOAVISTA, DESCSUGERIDO, "
        "DESCLIMITEAVISTA, DESCLIMITE, PERMITIRVENDAVAREJOTARVONDO, TPPCODIGOVIACLI, TPPCODIGOVIAREP) VALUES "
        "(17, '12.345.678/0001-90', '123.456.789-09', 'AUTO PEÇAS ÁGUIA LTDA', 'SIMPLES', 'RUA A, 10', 'CENTRO', "
        "'LONDRINA', 'PR', '86000-000', '4333334444', '4333335555', '43999998888', '2026-11-30', 'OFICINAS', 'ATIVO', "
        "2.5, 1.25, 10, 7.75, 'SIM', 3, 4)")});
    IClienteDAOPtr dao = TClienteDAOFirebird::New(&Engine());
    std::unique_ptr<TCliente> c = dao->ObterPorCodigo(17);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->IdCliente().Codigo, 17);
    EXPECT_EQ(S(c->Cnpj()), "12.345.678/0001-90");
    EXPECT_EQ(S(c->Cpf()), "123.456.789-09");
    EXPECT_EQ(S(c->NomeRazao()), "AUTO PEÇAS ÁGUIA LTDA");
    EXPECT_EQ(S(c->RegimeTributario()), "SIMPLES");
    EXPECT_EQ(S(c->EnderecoCompleto()), "RUA A, 10");
    EXPECT_EQ(S(c->Bairro()), "CENTRO");
    EXPECT_EQ(S(c->Cidade()), "LONDRINA");
    EXPECT_EQ(S(c->UF()), "PR");
    EXPECT_EQ(S(c->CEP()), "86000-000");
    EXPECT_EQ(S(c->Telefone1()), "4333334444");
    EXPECT_EQ(S(c->Telefone2()), "4333335555");
    EXPECT_EQ(S(c->Celular()), "43999998888");
    EXPECT_EQ(c->DataUltimaCompra(), Rtl::EncodeDate(2026, 11, 30));
    EXPECT_EQ(S(c->DescricaoGrupo()), "OFICINAS");
    EXPECT_EQ(S(c->Status()), "ATIVO");
    EXPECT_DOUBLE_EQ(c->PercentualDescontoAvista(), 2.5);
    EXPECT_DOUBLE_EQ(c->PercentualDescontoAprazo(), 1.25);
    EXPECT_DOUBLE_EQ(c->LimitePercentualDescontoAvista(), 10);
    EXPECT_DOUBLE_EQ(c->LimitePercentualDescontoAprazo(), 7.75);
    EXPECT_TRUE(c->PermiteVendaVarejo());
    EXPECT_EQ(c->TipoPagamentoViaCliente(), 3);
    EXPECT_EQ(c->TipoPagamentoViaRepresentante(), 4);

    // Every lookup builds a new object that the caller owns. Since c is still alive here,
    // different addresses prove that the second call did not hand out the first object again.
    std::unique_ptr<TCliente> porId = dao->ObterPorId(TIdCliente{17});
    ASSERT_TRUE(porId);
    EXPECT_NE(porId.get(), c.get());
    // A code without a row gives a null pointer, not an empty customer or an exception, so callers
    // must test the result before using it.
    EXPECT_FALSE(dao->ObterPorCodigo(18));
    EXPECT_FALSE(Engine().InTransaction());
}

TEST_F(CatalogoRepositorioTest, TextFlagsAreTrueOnlyForTheExactWord)
{
    // The same four codes are used in all three tables: 1 holds the accepted word, 2 the same word
    // in lower case, 3 another text, and 4 leaves the column out. The accepted word depends on the
    // column: PRODESC wants 'S' while SAIUDELINHA wants 'SIM', so the 'S' in row 3 of SAIUDELINHA
    // counts as false.
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, PERMITIRVENDAVAREJOTARVONDO) VALUES (1, 'SIM')"),
          QStringLiteral("INSERT INTO CLI (CODIGO, PERMITIRVENDAVAREJOTARVONDO) VALUES (2, 'sim')"),
          QStringLiteral("INSERT INTO CLI (CODIGO, PERMITIRVENDAVAREJOTARVONDO) VALUES (3, 'S')"),
          QStringLiteral("INSERT INTO CLI (CODIGO) VALUES (4)"),
          QStringLiteral("INSERT INTO TPP (CODIGO, IDDESCONTOAVISTA) VALUES (1, 'SIM')"),
          QStringLiteral("INSERT INTO TPP (CODIGO, IDDESCONTOAVISTA) VALUES (2, 'sim')"),
          QStringLiteral("INSERT INTO TPP (CODIGO, IDDESCONTOAVISTA) VALUES (3, 'NAO')"),
          QStringLiteral("INSERT INTO TPP (CODIGO) VALUES (4)"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRODESC, SAIUDELINHA) VALUES (1, 'S', 'SIM')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRODESC, SAIUDELINHA) VALUES (2, 's', 'sim')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRODESC, SAIUDELINHA) VALUES (3, 'N', 'S')"),
          QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (4)")});
    IClienteDAOPtr clientes = TClienteDAOFirebird::New(&Engine());
    IFormaPagamentoDAOPtr formas = TFormaPagamentoDAOFirebird::New(&Engine());
    IProdutoDAOPtr produtos = TProdutoDAOFirebird::New(Sessao());
    // The lookups below are dereferenced without a check, so CLI, TPP and PRO each need a row for
    // every code from 1 to 4.
    for (int codigo = 1; codigo <= 4; ++codigo) TestLinha::Rodar(codigo, [&] {
        const bool esperado = codigo == 1;
        EXPECT_EQ(clientes->ObterPorCodigo(codigo)->PermiteVendaVarejo(), esperado);
        EXPECT_EQ(formas->ObterPorCodigo(codigo)->Avista(), esperado);
        std::unique_ptr<TProduto> p = produtos->ObterPorCodigo(codigo);
        EXPECT_EQ(p->PrecoEspecialPermitido(), esperado);
        EXPECT_EQ(p->SaiuDeLinha(), esperado);
    });
}

TEST_F(CatalogoRepositorioTest, CnpjIsComparedExactlyAsStored)
{
    // One number is stored as bare digits and the other with punctuation. Each is then searched in
    // both forms, and only the stored form may match: neither the column nor the argument is
    // normalised.
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, CNPJ) VALUES (1, '12345678000190')"),
          QStringLiteral("INSERT INTO CLI (CODIGO, CNPJ) VALUES (2, '98.765.432/0001-10')")});
    IClienteDAOPtr dao = TClienteDAOFirebird::New(&Engine());
    struct Caso {
        const char *cnpj;
        int codigo;  // 0: none
    } casos[] = {
        {"12345678000190", 1},
        {"12.345.678/0001-90", 0},
        {"98.765.432/0001-10", 2},
        {"98765432000110", 0},
        {"", 0},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.cnpj, [&] {
        std::unique_ptr<TCliente> cliente = dao->ObterPorCnpj(QString::fromUtf8(c.cnpj));
        // A null result is turned into 0 so that one comparison covers both found and not found.
        // This works because the stored codes are 1 and 2, never 0.
        EXPECT_EQ(cliente ? cliente->IdCliente().Codigo : 0, c.codigo);
    });
}

TEST_F(CatalogoRepositorioTest, ProductReadsEveryColumnAndIsFoundByCodeOnly)
{
    // The prices all differ, which keeps the plain columns apart from the _AJUS ones: PRO_PVN
    // 35.1234 must come back as PrecoTabela and PRO_PVN_AJUS 40.5 as PrecoConsumidorCliente.
    Exec({QStringLiteral(
        "INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_UNI, PRO_MAR, PRO_PVN, PRO_EMB, PRO_PVN_AJUS, PRO_PACOTE_AJUS, "
        "PRECOPROMOCAO_AJUS, PRO_DTC, ULT_ATU, PRO_NBM, PRO_SIT, PRO_ALIQUOTA_INTERNA, TIPOPROMOCAO, QTDEPROMOCAO, "
        "INICIOPROMOCAO, FINALPROMOCAO, PRECOPROMOCAO, PROPREMAXP, PROPREMAXV, STATUS) VALUES "
        "(501, 'FB-100', 'FILTRO DE ÓLEO', 'PC', 'BOSCH', 35.1234, 12, 40.5, 480.25, 38.1111, '2025-01-02', "
        "'2026-12-01', '84212300', '060', 18, 'QUANTIDADE', 6, '2026-12-01', '2026-12-31', 30.5678, 45.5, 42.25, "
        "'ATIVO')")});
    IProdutoDAOPtr dao = TProdutoDAOFirebird::New(Sessao());
    // The id carries a factory code that does not match the row. Finding the product anyway shows
    // that only the number 501 is used, and the FB-100 expected below shows that the factory code
    // is read from the table, not copied from the id.
    std::unique_ptr<TProduto> p = dao->ObterPorId(TIdProduto{501, QStringLiteral("OUTRO")});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->IdProduto().Codigo, 501);
    EXPECT_EQ(S(p->IdProduto().CodigoFabrica), "FB-100");
    EXPECT_EQ(S(p->Descricao()), "FILTRO DE ÓLEO");
    EXPECT_EQ(S(p->Unidade()), "PC");
    EXPECT_EQ(S(p->Marca()), "BOSCH");
    EXPECT_DOUBLE_EQ(p->PrecoTabela(), 35.1234);
    EXPECT_DOUBLE_EQ(p->QtdePacote(), 12);
    EXPECT_DOUBLE_EQ(p->PrecoConsumidorCliente(), 40.5);
    EXPECT_DOUBLE_EQ(p->PrecoConsumidorClientePacote(), 480.25);
    // Currency's raw value counts ten-thousandths, so 38.1111 is 381111. Comparing raw values
    // checks all four decimals exactly, with no floating point tolerance.
    EXPECT_EQ(p->PrecoPromocaoConsumidorCliente(), Currency::FromRaw(381111));
    EXPECT_EQ(p->DataCadastro(), Rtl::EncodeDate(2025, 1, 2));
    EXPECT_EQ(p->UltimazAtualizacao(), Rtl::EncodeDate(2026, 12, 1));
    EXPECT_EQ(S(p->Ncm()), "84212300");
    EXPECT_EQ(S(p->SituacaoTributariaIcms()), "060");
    EXPECT_DOUBLE_EQ(p->AliquotaInterna(), 18);
    EXPECT_EQ(S(p->TipoPromocao()), "QUANTIDADE");
    EXPECT_DOUBLE_EQ(p->QtdeMinimaParaPromocao(), 6);
    EXPECT_EQ(p->DataInicioPromocao(), Rtl::EncodeDate(2026, 12, 1));
    EXPECT_EQ(p->DataFinalPromocao(), Rtl::EncodeDate(2026, 12, 31));
    EXPECT_EQ(p->PrecoPromocao(), Currency::FromRaw(305678));
    EXPECT_DOUBLE_EQ(p->PrecoMaximoAprazo(), 45.5);
    EXPECT_DOUBLE_EQ(p->PrecoMaximoAvista(), 42.25);
    EXPECT_EQ(S(p->Status()), "ATIVO");
    EXPECT_EQ(p->Estoque(), 0);  // no ESTOQUESALDO row

    // Searching by factory code is case-sensitive: FB-100 finds product 501 and fb-100 finds
    // nothing.
    EXPECT_EQ(dao->ObterPorCodigoFabrica(QStringLiteral("FB-100"))->IdProduto().Codigo, 501);
    EXPECT_FALSE(dao->ObterPorCodigoFabrica(QStringLiteral("fb-100")));
    EXPECT_FALSE(dao->ObterPorCodigo(502));
    EXPECT_FALSE(Engine().InTransaction());
}

// The stock is stored scrambled with the session key and holds a number written the Brazilian way.
TEST_F(CatalogoRepositorioTest, StockIsUnscrambledAndParsedWithBrazilianSettings)
{
    // The test scrambles its values with the key of the same session the DAO is given; with
    // another key the expected numbers would not come back.
    const QString chave = Sessao().ChaveCriptografia();
    // The comma is the decimal sign, so "12,5" gives 12.5. Text that is not a number under those
    // settings, such as "12.5" or "abc", gives 0 instead of an exception, and so do NULL and empty
    // text.
    struct Caso {
        int codigo;
        QString estoque;  // as stored; a null QString stores NULL
        double esperado;
    } casos[] = {
        {1, EmbaralharTeste(QStringLiteral("12,5"), chave), 12.5},
        {2, EmbaralharTeste(QStringLiteral("12.5"), chave), 0},
        {3, EmbaralharTeste(QStringLiteral("340"), chave), 340},
        {4, EmbaralharTeste(QStringLiteral("-3,25"), chave), -3.25},
        {5, EmbaralharTeste(QStringLiteral("abc"), chave), 0},
        {6, QStringLiteral("12,5"), 0},  // stored in the clear: unscrambling spoils it
        {7, QString(), 0},
        {8, QStringLiteral(""), 0},
    };
    std::vector<QString> sql;
    for (const Caso &c : casos) {
        sql.push_back(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (%1)").arg(c.codigo));
        // A copy is needed because replace changes the string in place and c is const.
        QString texto = c.estoque;
        // Scrambled text may contain an apostrophe, which is doubled to keep the SQL literal
        // whole. The code is filled in before the text, so a percent sign in the text is never
        // taken for a marker. isNull, not isEmpty, picks the bare NULL: case 7 stores NULL and
        // case 8 stores ''.
        sql.push_back(QStringLiteral("INSERT INTO ESTOQUESALDO (PROCODIGO, ESTOQUE) VALUES (%1, %2)")
                          .arg(c.codigo)
                          .arg(c.estoque.isNull() ? QStringLiteral("NULL")
                                                  : QLatin1Char('\'') + texto.replace(QLatin1Char('\''), QStringLiteral("''")) +
                                                        QLatin1Char('\'')));
    }
    Exec(sql);
    IProdutoDAOPtr dao = TProdutoDAOFirebird::New(Sessao());
    for (const Caso &c : casos) TestLinha::Rodar(c.codigo, [&] {
        std::unique_ptr<TProduto> p = dao->ObterPorCodigo(c.codigo);
        // A failed ASSERT returns from the lambda of this case only, not from the test body.
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->Estoque(), c.esperado);
    });
}

TEST_F(CatalogoRepositorioTest, PaymentFormByIdOrByCodeGivesEqualObjects)
{
    Exec({QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, PERCDESCTARVONDOAVISTA, PERCDESCTARVONDOPRAZO, "
                         "IDDESCONTOAVISTA) VALUES (9, 'BOLETO 28 DIAS', 3.5, 1.25, 'SIM')")});
    IFormaPagamentoDAOPtr dao = TFormaPagamentoDAOFirebird::New(&Engine());
    std::unique_ptr<TFormaPagamento> a = dao->ObterPorId(TIdFormaPagamento{9});
    std::unique_ptr<TFormaPagamento> b = dao->ObterPorCodigo(9);
    // Both pointers are checked before the loop because it dereferences them. The loop only
    // borrows the raw pointers; a and b keep ownership.
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    for (const TFormaPagamento *f : {a.get(), b.get()}) {
        EXPECT_EQ(f->Id().Codigo, 9);
        EXPECT_EQ(S(f->Descricao()), "BOLETO 28 DIAS");
        EXPECT_DOUBLE_EQ(f->PercentualDescontoAvista(), 3.5);
        EXPECT_DOUBLE_EQ(f->PercentualDescontoAprazo(), 1.25);
        EXPECT_TRUE(f->Avista());
    }
    // As with customers and products, an unknown code gives null.
    EXPECT_FALSE(dao->ObterPorCodigo(10));
}
