#include "ErpAtualizador.h"
#include "FbTestDb.h"
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

class EstadoBanco : public TempDirTest {};

// What a creation left, read back. A database with its character set is not looked into any further
// (a built one holds hundreds of tables); in one without, anything of its own counts, rows or not:
// the server's own role (RDB$ADMIN), objects and privileges, which every new database has, do not.
// Every kind of content the look knows has a row here ("%1" stands for the test's folder).
TEST_F(EstadoBanco, OnlyADatabaseWithoutItsCharacterSetIsLookedInto)
{
    const struct {
        const char *Caso;
        bool Cortado;  // its creation cut before the character set
        std::vector<QString> Sql;
        const char *Conjunto;
        bool Objetos;
        const char *Tipo;  // the kind of content of ConteudosProprios it shows
        std::vector<QString> Depois = {};  // run once it was looked at
    } casos[] = {
        {"cut, nothing of its own", true, {}, "NONE", false, nullptr},
        {"cut, a view", true, {QStringLiteral("CREATE VIEW V AS SELECT 1 AS N FROM RDB$DATABASE")}, "NONE", true, "relation"},
        {"cut, a procedure", true, {QStringLiteral("CREATE PROCEDURE NADA AS BEGIN END")}, "NONE", true, "procedure"},
        {"cut, a sequence", true, {QStringLiteral("CREATE SEQUENCE S_NOTA")}, "NONE", true, "generator"},
        // objects with no relation, procedure or generator of their own
        {"cut, a stored function", true, {QStringLiteral("CREATE FUNCTION UM RETURNS INTEGER AS BEGIN RETURN 1; END")}, "NONE", true, "function"},
        {"cut, an exception", true, {QStringLiteral("CREATE EXCEPTION E_NOTA 'nota'")}, "NONE", true, "exception"},
        {"cut, a domain", true, {QStringLiteral("CREATE DOMAIN D_NOTA AS VARCHAR(20)")}, "NONE", true, "domain"},
        {"cut, a role", true, {QStringLiteral("CREATE ROLE LEITOR")}, "NONE", true, "role"},
        {"cut, an empty package", true, {QStringLiteral("CREATE PACKAGE VAZIO AS BEGIN END")}, "NONE", true, "package"},
        {"cut, a trigger on connect", true, {QStringLiteral("CREATE TRIGGER AO_CONECTAR ON CONNECT AS BEGIN END")}, "NONE", true, "database trigger"},
        {"cut, a trigger on commit", true, {QStringLiteral("CREATE TRIGGER AO_CONFIRMAR ON TRANSACTION COMMIT AS BEGIN END")}, "NONE", true,
         "database trigger"},
        {"cut, a trigger on DDL", true, {QStringLiteral("CREATE TRIGGER ANTES_DDL BEFORE ANY DDL STATEMENT AS BEGIN END")}, "NONE", true,
         "database trigger"},
        {"cut, a collation", true, {QStringLiteral("CREATE COLLATION PTBR_CI FOR WIN1252 FROM WIN_PTBR CASE INSENSITIVE")}, "NONE", true,
         "collation"},
        {"cut, a comment on the database", true, {QStringLiteral("COMMENT ON DATABASE IS 'nota'")}, "NONE", true, "comment"},
        {"cut, a filter",
         true,
         {QStringLiteral("DECLARE FILTER F_NOTA INPUT_TYPE 1 OUTPUT_TYPE -4 ENTRY_POINT 'f_nota' MODULE_NAME 'filtros'")},
         "NONE",
         true,
         "filter"},
        // settings and rights with no object of their own
        {"cut, a mapping", true, {QStringLiteral("CREATE MAPPING M_NOTA USING ANY PLUGIN FROM ANY USER TO USER NOTA")}, "NONE", true, "mapping"},
        {"cut, a DDL grant", true, {QStringLiteral("GRANT CREATE TABLE TO USER NOTA")}, "NONE", true, "grant"},
        {"cut, a grant of the built-in role", true, {QStringLiteral("GRANT RDB$ADMIN TO USER NOTA")}, "NONE", true, "grant"},
        {"cut, a grant on a system table", true, {QStringLiteral("GRANT SELECT ON RDB$RELATIONS TO USER NOTA")}, "NONE", true, "grant"},
        // (the engine of this process would keep it open past the end of the test)
        {"cut, a linger setting", true, {QStringLiteral("ALTER DATABASE SET LINGER TO 30")}, "NONE", true, "linger",
         {QStringLiteral("ALTER DATABASE DROP LINGER")}},
        {"cut, a linger setting dropped again", true,
         {QStringLiteral("ALTER DATABASE SET LINGER TO 30"), QStringLiteral("ALTER DATABASE DROP LINGER")}, "NONE", true, "linger"},
        {"cut, a secondary file", true, {QStringLiteral("ALTER DATABASE ADD FILE '%1/secundario.fdb' STARTING AT 100000")}, "NONE", true,
         "file"},
        {"whole, a table holding a row",
         false,
         {QStringLiteral("CREATE TABLE NOTAS (TEXTO VARCHAR(20))"), QStringLiteral("INSERT INTO NOTAS VALUES ('guardada')")},
         "WIN1252",
         false,
         nullptr},
    };
    std::set<std::string> tipos, mostrados;
    for (const ErpSchema::TConteudoProprio &k : ErpSchema::ConteudosProprios()) tipos.insert(k.Tipo);
    struct TCorte {};
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Caso);
        const QString arquivo = TempPath() + QStringLiteral("/estado%1.fdb").arg(++n);
        if (c.Cortado) {
            ErpSchema::DefineEntreEtapasDaCriacao([](const QString &) { throw TCorte{}; });
            EXPECT_THROW(ErpSchema::CriaBancoFirebird(arquivo, QStringLiteral("SYSDBA"), QString()), TCorte);
            ErpSchema::DefineEntreEtapasDaCriacao({});
        } else {
            TestFb::CreateDatabase(arquivo);
        }
        std::vector<QString> sql;
        for (const QString &l : c.Sql) sql.push_back(l.contains(QLatin1String("%1")) ? l.arg(TempPath()) : l);
        if (!sql.empty()) TestFb::Exec(arquivo, sql);
        const ErpSchema::TEstadoBanco e = ErpSchema::EstadoBancoFirebird(arquivo, QStringLiteral("SYSDBA"), QString());
        EXPECT_EQ(e.ConjuntoCaracteres, QString::fromLatin1(c.Conjunto));
        EXPECT_EQ(e.TemObjetos, c.Objetos);
        if (!c.Depois.empty()) TestFb::Exec(arquivo, c.Depois);
        if (c.Tipo) {
            EXPECT_EQ(tipos.count(c.Tipo), 1u) << c.Tipo;
            mostrados.insert(c.Tipo);
        }
    }
    EXPECT_EQ(mostrados, tipos);  // each kind the look knows, shown here
}

}  // namespace
