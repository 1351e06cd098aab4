/*
 * Tests paging from the SQL text up to the rows it returns. A generator wraps a select in common
 * table expressions and repeats its ORDER BY outside them, the register supplies the generator for
 * a driver, and the query engine runs the rewritten text. The page count travels as an extra
 * column joined to the rows, so a page without rows has no count and reports 0. The register is
 * shared by the whole program, so a test that replaces an entry has to put the old one back.
 */
#include "Fb.Error.h"
#include "InfraDbFixture.h"
#include "Infra.DBDriver.Register.h"
#include "Infra.DML.Generator.Firebird.h"
#include "LinhaTest.h"
#include <gtest/gtest.h>

TEST(DMLGeneratorFirebird, TemplateAndOrderByFields)
{
    // These sizes pin the template to the character, with CRLF line ends. A change to its text
    // must be matched here and in the full text expected by RewrittenText.
    EXPECT_EQ(TDMLGeneratorFirebid::Template().size(), 394);
    EXPECT_EQ(TDMLGeneratorFirebid::Template().split(QStringLiteral("\r\n")).size(), 19);
    TDMLGeneratorFirebid g;
    EXPECT_EQ(g.GetColumnNameTotalPages(), "TotalPages");
    // The result is what follows the first ORDER BY, found in either case, without trailing
    // blanks, line breaks or semicolon. In the nested select the first one is inside the
    // parentheses, so the result starts there.
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT * FROM CLI ORDER BY NOME;", "NOME"},
        {"SELECT * FROM CLI ORDER BY NOME DESC, CODIGO", "NOME DESC, CODIGO"},
        {"select * from cli order by nome  \r\n", "nome"},
        {"SELECT * FROM (SELECT * FROM A ORDER BY X) ORDER BY Y", "X) ORDER BY Y"},
    };
    for (const auto &[sql, fields] : cases) EXPECT_EQ(g.OrderByFields(QString::fromUtf8(sql)), fields) << sql;
    try {
        // Two spaces between the words are enough for the clause not to be found.
        g.OrderByFields(QStringLiteral("SELECT * FROM CLI ORDER  BY NOME"));
        FAIL();
    } catch (const EDMLGeneratorException &e) {
        EXPECT_EQ(e.Message(), "An ORDER BY clause must be specified to use pagination. Tip: Use a single space "
                               "between ORDER BY words.");
    }
    // A list holding nothing but blank lines counts as no SQL, and that is reported rather than a
    // missing ORDER BY.
    QStringList blank{QStringLiteral("  "), QString()};
    try {
        g.GenerateSQLPaginating(1, 10, blank);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "SQL command must be provided before applying pagination.");
    }
}

TEST(DMLGeneratorFirebird, RewrittenText)
{
    TDMLGeneratorFirebid g;
    QStringList sql{QStringLiteral("SELECT C.CODIGO, C.NOME FROM CLI C"), QStringLiteral("ORDER BY C.NOME DESC, \"C\".\"CODIGO\";")};
    // The list is rewritten in place. Page 2 of 10 rows skips (2 - 1) * 10 = 10 rows. The
    // semicolon moves from the inner select to the very end, and the outer ORDER BY loses the C
    // prefix because that alias does not exist outside the inner select.
    g.GenerateSQLPaginating(2, 10, sql);
    EXPECT_EQ(sql.join(QStringLiteral("\r\n")),
              "WITH Data_CTE \r\nAS\r\n(\r\n    SELECT C.CODIGO, C.NOME FROM CLI C\r\nORDER BY C.NOME DESC, \"C\".\"CODIGO\"\r\n"
              "\r\n), \r\nCount_CTE \r\nAS \r\n(\r\n    SELECT COUNT(*) AS TotalRows FROM Data_CTE\r\n),\r\n"
              "TotalPages\r\nAS\r\n(\r\n\tSELECT IIF(TotalRows < 10, 1, (TotalRows + 10 - 1) / 10) as TotalPages FROM  "
              "Count_CTE\r\n)\r\nSELECT First 10 Skip ((2 - 1) * 10) *\r\nFROM Data_CTE\r\nCROSS JOIN TotalPages\r\n"
              "ORDER BY NOME DESC, \"CODIGO\";");
    // A prefix is removed just from a plain column name. The function call stays whole, with its
    // own prefix and its inner comma, and so does the column position 2.
    EXPECT_EQ(TDMLGeneratorFirebid::OuterOrderBy(QStringLiteral("P.NOME, COALESCE(P.X, 0) DESC, 2")),
              "NOME, COALESCE(P.X, 0) DESC, 2");
}

namespace {
// Its column name differs from "TotalPages", which shows whether the replacement was the one
// returned.
class FakeGenerator : public IDMLGeneratorCommand {
public:
    void GenerateSQLPaginating(int, int, QStringList &) override {}
    QString GetColumnNameTotalPages() override { return QStringLiteral("N"); }
};
}  // namespace

TEST(DBDriverRegister, RegistrationAndMissingDrivers)
{
    EXPECT_EQ(TDBDriverRegister::GetDMLGeneratorCommand(TDBDriver::FirebirdEmbedded)->GetColumnNameTotalPages(), "TotalPages");
    // Kept so it can be registered again below. The check in between is an EXPECT, which carries
    // on after a failure and so cannot skip that step.
    const IDMLGeneratorCommandPtr before = TDBDriverRegister::GetDMLGeneratorCommand(TDBDriver::Firebird);
    TDBDriverRegister::RegisterDriver(TDBDriver::Firebird, std::make_shared<FakeGenerator>());
    EXPECT_EQ(TDBDriverRegister::GetDMLGeneratorCommand(TDBDriver::Firebird)->GetColumnNameTotalPages(), "N");
    TDBDriverRegister::RegisterDriver(TDBDriver::Firebird, before);
    try {
        TDBDriverRegister::GetDMLGeneratorCommand(TDBDriver::SQLite);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "O driver SQLite não está registrado. Adicione a unit \"Infra.DML.Generator.SQLite\" na "
                               "cláusula Uses do seu projeto!");
    }
    IDbEngineConfigPtr cfg = TDBConfigMemory::New();
    cfg->Driver(TDBDriver::SQLite);
    auto engine = TDBEngineFactory::Create(cfg);
    // Creating the engine works without a generator; it is the query engine that refuses a driver
    // with none registered.
    EXPECT_THROW(TQueryEngine::New(engine.get()), Exception);
}

namespace {

class PagingTest : public InfraDbTest {
protected:
    void SetUp() override
    {
        InfraDbTest::SetUp();
        std::vector<QString> sql{QStringLiteral("CREATE TABLE CLI (CODIGO INTEGER, NOME VARCHAR(20))")};
        // Numbers are padded to two digits, N01 to N25, so that order by NOME equals order by
        // CODIGO. Unpadded, N10 would sort before N2.
        for (int i = 1; i <= 25; ++i)
            sql.push_back(QStringLiteral("INSERT INTO CLI VALUES (%1, 'N%2')").arg(i).arg(i, 2, 10, QLatin1Char('0')));
        Exec(sql);
        FEngine = NewEngine();
    }
    // Walks the query's own cursor and leaves it at the end, so callers that need a current row
    // must move it again.
    std::vector<int> Codes(IQueryEngine &q)
    {
        std::vector<int> out;
        for (q.DataSet().First(); !q.DataSet().Eof(); q.DataSet().Next())
            out.push_back(q.DataSet().FieldByName(QStringLiteral("CODIGO")).AsInteger());
        return out;
    }
    std::shared_ptr<TDbEngineAbstract> FEngine;
};

// Both ends are included, and the result is empty when from is greater than to.
std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

}  // namespace

TEST_F(PagingTest, PagesOfTwentyFiveRows)
{
    IQueryEnginePtr q = TQueryEngine::New(FEngine.get());
    q->Add(QStringLiteral("SELECT C.CODIGO, C.NOME FROM CLI C"));
    q->Add(QStringLiteral("ORDER BY C.NOME;"));  // a prefix and a terminator: both would break the paged text
    // 25 rows at 10 a page give (25 + 10 - 1) / 10 = 3 pages in integer division. Page 4 has no
    // rows to carry the count, hence 0.
    const struct {
        int Page;
        std::vector<int> Rows;
        int TotalPages;
    } cases[] = {{1, Range(1, 10), 3}, {2, Range(11, 20), 3}, {3, Range(21, 25), 3}, {4, {}, 0}};
    for (const auto &c : cases) TestLinha::Rodar(c.Page, [&] {
        q->Paginate(c.Page, 10).Open();  // again without Reset: the original text is paged each time
        EXPECT_EQ(Codes(*q), c.Rows) << c.Page;
        EXPECT_EQ(q->TotalPages(), c.TotalPages) << c.Page;
    });
    // Four paged runs later the query still holds its original text, semicolon included.
    EXPECT_EQ(q->SQLCommandParameterized(), "SELECT C.CODIGO, C.NOME FROM CLI C\r\nORDER BY C.NOME;");

    q->Reset().Add(QStringLiteral("SELECT * FROM CLI WHERE CODIGO <= :N ORDER BY CODIGO"));
    q->Params().ParamByName(QStringLiteral("N")).SetAsInteger(5);
    q->Paginate(1, 10).Open();
    EXPECT_EQ(Codes(*q), Range(1, 5));
    // Five rows are fewer than a page, so the IIF in the rewritten text gives 1. The count follows
    // the parameter, not the 25 rows of the table.
    EXPECT_EQ(q->TotalPages(), 1);

    q->Reset().Add(QStringLiteral("SELECT * FROM CLI ORDER BY CODIGO"));
    // Paginate accepts page 0 silently; the error comes at Open.
    q->Paginate(0, 10);
    EXPECT_THROW(q->Open(), EDatabaseError);  // no rewrite, and no page-count column to read
}

// The page count needs every decimal of rows / rows per page: it is worked out in integers.
TEST_F(PagingTest, PageCountWhenTheLastPageHoldsOneRow)
{
    std::vector<QString> sql{QStringLiteral("CREATE TABLE MUITOS (CODIGO INTEGER)")};
    // A single block fills the table with 1 to 101, so a row's value is also its position.
    sql.push_back(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 101) DO BEGIN "
                                 "INSERT INTO MUITOS VALUES (:I); I = I + 1; END END"));
    Exec(sql);
    IQueryEnginePtr q = TQueryEngine::New(FEngine.get());
    // 21 rows at 20 give 40 / 20 = 2 pages, while exactly 20 give 39 / 20 = 1. 101 at 20 give 120
    // / 20 = 6, with one row on the last page.
    const struct {
        int Rows, PerPage, LastPage, Pages;
    } cases[] = {{21, 20, 2, 2}, {101, 100, 2, 2}, {20, 20, 1, 1}, {100, 100, 1, 1}, {101, 20, 6, 6}};
    for (const auto &c : cases) TestLinha::Rodar(std::to_string(c.Rows) + "/" + std::to_string(c.PerPage), [&] {
        q->Reset().Add(QStringLiteral("SELECT CODIGO FROM MUITOS WHERE CODIGO <= %1 ORDER BY CODIGO").arg(c.Rows));
        q->Paginate(c.LastPage, c.PerPage).Open();
        EXPECT_EQ(q->TotalPages(), c.Pages) << c.Rows << "/" << c.PerPage;
        // The last row of the last page must be the highest CODIGO selected, which equals the row
        // count.
        EXPECT_EQ(Codes(*q).back(), c.Rows) << c.Rows << "/" << c.PerPage;
    });
}
