/*
 * Checks the text of the SQL that the search window and the key look-up send, without a database.
 * A search is described by a TConsultaLocaliza, whose clause line is of the kind LinhaComparacao
 * makes from a field, a comparison index and the value edit; SQLLocaliza then joins it with the
 * other conditions. SQLChaveEstrangeira does the same for a look-up by key, from a TConsultaChave.
 * Statements are compared line by line, so spaces and line breaks count, and Firebird and MySQL
 * are told apart where their syntax differs.
 */
#include "uLocalizaPadrao.h"
#include "uTelaPadrao.h"
#include "LinhaTest.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds the expected statement, one string per line. Each literal is read up to its terminating
// zero.
QStringList L(std::initializer_list<const char16_t *> linhas)
{
    QStringList r;
    for (const char16_t *l : linhas)
        r << QString::fromUtf16(l);
    return r;
}

// Makes the edit from which LinhaComparacao takes both the type and the value.
std::unique_ptr<TEditVyr> Valor(TTipoCampo tipo, const QString &texto, TTipoSGBD sgbd)
{
    auto e = std::make_unique<TEditVyr>();
    e->SetTipoCampo(tipo);
    if (tipo == tcDecimal)
        e->SetCasasDecimais(2);
    if (tipo == tcDate)
        e->SetTipoMascara(tmData);
    e->SetSGBD(sgbd);
    // The text goes in last, when type, decimals, mask and dialect are already set, so that it is
    // taken in under those settings.
    e->SetText(texto);
    return e;
}

}  // namespace

// Conditions open with WHERE and go on with AND, in the order clause, fixed filter, inactive rows,
// company, optional filters; the free-text ones stand in parentheses.
TEST(SqlLocaliza, StatementByConditions)
{
    struct TCaso {
        const char *Nome;
        // Changes only what the case is about; everything else keeps the defaults of a new
        // TConsultaLocaliza.
        std::function<void(TConsultaLocaliza &)> Monta;
        QStringList Esperado;
    };
    const TCaso casos[] = {
        {"empty value, nothing else", [](TConsultaLocaliza &) {}, L({u"SELECT CLI.*", u"FROM CLI"})},
        {"fields, joined fields and joins",
         [](TConsultaLocaliza &c) {
             c.CamposTabela = QStringLiteral("CLI.CODIGO, CLI.NOME");
             // Given without a leading comma; the statement adds it, so the joined fields continue
             // the SELECT list on their own line.
             c.CamposJUncao = QStringLiteral("CID.NOME AS CIDADE");
             c.Juncao = L({u"LEFT JOIN CID ON CID.CODIGO = CLI.CIDCODIGO"});
         },
         L({u"SELECT CLI.CODIGO, CLI.NOME", u", CID.NOME AS CIDADE", u"FROM CLI",
            u"LEFT JOIN CID ON CID.CODIGO = CLI.CIDCODIGO"})},
        {"fixed filter without clause", [](TConsultaLocaliza &c) { c.FiltroFixo = L({u"TIPO = 'A' OR TIPO = 'B'"}); },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE (TIPO = 'A' OR TIPO = 'B')"})},
        {"fixed filter after the clause",
         [](TConsultaLocaliza &c) {
             // The clause arrives as a finished line with its own WHERE, so the conditions after
             // it have to open with AND.
             c.Clausula = L({u"WHERE NOME LIKE 'A%'"});
             c.FiltroFixo = L({u"TIPO = 'A' OR TIPO = 'B'"});
         },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE NOME LIKE 'A%'", u"AND (TIPO = 'A' OR TIPO = 'B')"})},
        {"inactive alone", [](TConsultaLocaliza &c) { c.OcultaInativos = true; },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE COALESCE(CLI.STATUS,'') <> 'INATIVO' "})},
        {"company alone",
         [](TConsultaLocaliza &c) {
             // The company goes into the statement as it stands, without quotes, since EMPCODIGO
             // is an integer.
             c.MultiEmpresa = true;
             c.Empresa = QStringLiteral("7");
         },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE CLI.EMPCODIGO = 7"})},
        {"two optional filters alone", [](TConsultaLocaliza &c) { c.Filtros = L({u"UF = 'SP'", u"LIMITE > 0"}); },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE (UF = 'SP')", u"AND (LIMITE > 0)"})},
        {"everything",
         [](TConsultaLocaliza &c) {
             c.Clausula = L({u"WHERE NOME LIKE 'A%'"});
             c.FiltroFixo = L({u"TIPO = 'A' OR TIPO = 'B'"});
             // COALESCE keeps rows with a NULL status: NULL <> 'INATIVO' is not true in SQL, and
             // without it such rows would vanish. The expected line ends in a space, which is part
             // of the comparison.
             c.OcultaInativos = true;
             c.MultiEmpresa = true;
             c.Empresa = QStringLiteral("7");
             c.Filtros = L({u"UF = 'SP'", u"LIMITE > 0"});
         },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE NOME LIKE 'A%'", u"AND (TIPO = 'A' OR TIPO = 'B')",
            u"AND COALESCE(CLI.STATUS,'') <> 'INATIVO' ", u"AND CLI.EMPCODIGO = 7", u"AND (UF = 'SP')",
            u"AND (LIMITE > 0)"})},
        {"the columns only (Firebird): no inactive rows, no optional filters",
         [](TConsultaLocaliza &c) {
             c.OcultaInativos = true;
             c.MultiEmpresa = true;
             c.Empresa = QStringLiteral("7");
             c.Filtros = L({u"UF = 'SP'"});
             // Asks for the columns without any rows, by ROWS 0 in Firebird and LIMIT 0 in MySQL.
             // Inactive rows and optional filters are left out even though they are set here;
             // company and fixed filter stay.
             c.SoColunas = true;
         },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE CLI.EMPCODIGO = 7", u"ROWS 0"})},
        {"the columns only (MySQL)",
         [](TConsultaLocaliza &c) {
             c.FiltroFixo = L({u"TIPO = 'A'"});
             c.SoColunas = true;
             c.Sgbd = tBDMySQL;
         },
         L({u"SELECT CLI.*", u"FROM CLI", u"WHERE (TIPO = 'A')", u"LIMIT 0"})},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // A new description for each case, so that no setting carries over from the one before.
        TConsultaLocaliza q;
        q.NomeTabela = QStringLiteral("CLI");
        c.Monta(q);
        EXPECT_EQ(SQLLocaliza(q), c.Esperado);
    });
    // Text that already begins with a comma, even after a space, gets no second one, and blank
    // text gets none at all; a lone comma would break the SELECT list.
    EXPECT_EQ(NormalizaCamposJuncao(QStringLiteral(" ,X.A")), QStringLiteral(" ,X.A"));
    EXPECT_EQ(NormalizaCamposJuncao(QStringLiteral("  ")), QStringLiteral("  "));
}

// The index alone selects the operator: 0 is LIKE 'x%', 1 LIKE '%x%', 2 =, 3 >=, 4 >, 5 <=, 6 <
// and 7 LIKE '%x'. Type and dialect decide only how the value is written.
TEST(SqlLocaliza, ComparisonsByFieldTypeAndDialect)
{
    struct TCaso {
        TTipoCampo Tipo;
        QString Texto;
        TTipoSGBD Sgbd;
        int Indice;
        QString Esperado;
    };
    // Quotes within a text are doubled in both dialects. In "1.234,5" the point groups thousands
    // and the comma marks decimals, which gives 1234.50, unquoted and with the edit's two
    // decimals. "05/03/2021" is 5 March: Firebird reads dates with slashes month first, hence
    // '03/05/2021', while MySQL gets '2021-03-05'. Index 8 lies just past the last comparison and
    // gives an empty line.
    const TCaso casos[] = {
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 0, QStringLiteral("WHERE NOME LIKE 'ANA%'")},
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 1, QStringLiteral("WHERE NOME LIKE '%ANA%'")},
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 2, QStringLiteral("WHERE NOME = 'ANA'")},
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 3, QStringLiteral("WHERE NOME >= 'ANA'")},
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 4, QStringLiteral("WHERE NOME > 'ANA'")},
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 5, QStringLiteral("WHERE NOME <= 'ANA'")},
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 6, QStringLiteral("WHERE NOME < 'ANA'")},
        {tcTexto, QStringLiteral("ANA"), tBDFirebird, 7, QStringLiteral("WHERE NOME LIKE '%ANA'")},
        {tcTexto, QStringLiteral("D'AVILA"), tBDFirebird, 2, QStringLiteral("WHERE NOME = 'D''AVILA'")},
        {tcTexto, QStringLiteral("D'AVILA"), tBDMySQL, 0, QStringLiteral("WHERE NOME LIKE 'D''AVILA%'")},
        {tcDecimal, QStringLiteral("1.234,5"), tBDFirebird, 2, QStringLiteral("WHERE NOME = 1234.50")},
        {tcDecimal, QStringLiteral("1.234,5"), tBDMySQL, 4, QStringLiteral("WHERE NOME > 1234.50")},
        {tcDate, QStringLiteral("05/03/2021"), tBDFirebird, 2, QStringLiteral("WHERE NOME = '03/05/2021'")},
        {tcDate, QStringLiteral("05/03/2021"), tBDMySQL, 2, QStringLiteral("WHERE NOME = '2021-03-05'")},
        {tcDate, QStringLiteral("05/03/2021"), tBDMySQL, 8, QString()},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(testing::Message() << c.Texto.toStdString() << " sgbd " << c.Sgbd << " index " << c.Indice, [&] {
        auto v = Valor(c.Tipo, c.Texto, c.Sgbd);
        EXPECT_EQ(LinhaComparacao(QStringLiteral("NOME"), c.Indice, *v), c.Esperado);
    });
    EXPECT_EQ(ComparacoesLocaliza().at(0), QStringLiteral("começa com;"));
    // Eight texts for the indices 0 to 7. The list and the operators have to keep the same order,
    // since only the index links them.
    EXPECT_EQ(ComparacoesLocaliza().size(), 8);
}

// The key look-up: the alias prefixes fields and conditions; the filter stands in parentheses.
TEST(SqlChave, LookUpStatement)
{
    // The same description is changed step by step, so each statement below includes what earlier
    // steps set and did not clear.
    TConsultaChave c;
    c.Tabela = QStringLiteral("CLI");
    c.CampoChave = QStringLiteral("CODIGO");
    // Already in the form the database expects; it goes into the statement unchanged.
    c.ValorBD = QStringLiteral("12");
    EXPECT_EQ(SQLChaveEstrangeira(c), L({u"SELECT", u"*", u"FROM CLI", u"WHERE CODIGO = 12"}));
    // Each field gets its own line, with the comma in front from the second one on.
    c.Campos = L({u"NOME", u"CIDADE"});
    c.MultiEmpresa = true;
    c.Empresa = QStringLiteral("7");
    c.FiltroSQL = QStringLiteral("TIPO = 'A' OR TIPO = 'B'");
    // Without an alias the fields and the key stand bare, but the company column is still
    // qualified, by the table's name.
    EXPECT_EQ(SQLChaveEstrangeira(c), L({u"SELECT", u"NOME", u",CIDADE", u"FROM CLI", u"WHERE CODIGO = 12",
                                         u"AND CLI.EMPCODIGO = 7", u"AND (TIPO = 'A' OR TIPO = 'B')"}));
    // Cleared because its text goes in as written: the alias is put before fields, key and
    // company, not inside a free filter.
    c.FiltroSQL.clear();
    c.Alias = QStringLiteral("C");
    EXPECT_EQ(SQLChaveEstrangeira(c), L({u"SELECT", u"C.NOME", u",C.CIDADE", u"FROM CLI C", u"WHERE C.CODIGO = 12",
                                         u"AND C.EMPCODIGO = 7"}));
    // With no fields listed the statement takes all columns, now as C.* instead of the plain * of
    // the first case.
    c.Campos.clear();
    c.MultiEmpresa = false;
    EXPECT_EQ(SQLChaveEstrangeira(c), L({u"SELECT", u"C.*", u"FROM CLI C", u"WHERE C.CODIGO = 12"}));
    // Firebird has no SHOW COLUMNS statement on the server, so the names come from its system
    // table, labelled FIELD like the name column of MySQL's answer. The table name is compared as
    // text there, and Firebird stores unquoted names in capitals.
    EXPECT_EQ(SQLColunasTabela(QStringLiteral("CLI"), tBDFirebird),
              QStringLiteral("select rdb$field_name as FIELD from rdb$relation_fields where rdb$relation_name= 'CLI'"));
    EXPECT_EQ(SQLColunasTabela(QStringLiteral("CLI"), tBDMySQL), QStringLiteral("SHOW COLUMNS FROM CLI"));
}
