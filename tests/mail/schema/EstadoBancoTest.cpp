#include "ErpAtualizador.h"
#include "FbTestDb.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

class EstadoBanco : public TempDirTest {};

// What a creation left, read back. A database with its character set is not looked into any further
// (a built one holds hundreds of tables); in one without, anything of its own counts, rows or not:
// the server's own role (RDB$ADMIN) and objects, which every new database has, do not.
TEST_F(EstadoBanco, OnlyADatabaseWithoutItsCharacterSetIsLookedInto)
{
    const struct {
        const char *Caso;
        bool Cortado;  // its creation cut before the character set
        std::vector<QString> Sql;
        const char *Conjunto;
        bool Objetos;
    } casos[] = {
        {"cut, nothing of its own", true, {}, "NONE", false},
        {"cut, a view", true, {QStringLiteral("CREATE VIEW V AS SELECT 1 AS N FROM RDB$DATABASE")}, "NONE", true},
        // objects with no relation, procedure or generator of their own
        {"cut, a stored function", true, {QStringLiteral("CREATE FUNCTION UM RETURNS INTEGER AS BEGIN RETURN 1; END")}, "NONE", true},
        {"cut, an exception", true, {QStringLiteral("CREATE EXCEPTION E_NOTA 'nota'")}, "NONE", true},
        {"cut, a domain", true, {QStringLiteral("CREATE DOMAIN D_NOTA AS VARCHAR(20)")}, "NONE", true},
        {"cut, a role", true, {QStringLiteral("CREATE ROLE LEITOR")}, "NONE", true},
        {"cut, an empty package", true, {QStringLiteral("CREATE PACKAGE VAZIO AS BEGIN END")}, "NONE", true},
        {"cut, a trigger on connect", true, {QStringLiteral("CREATE TRIGGER AO_CONECTAR ON CONNECT AS BEGIN END")}, "NONE", true},
        {"cut, a trigger on commit", true, {QStringLiteral("CREATE TRIGGER AO_CONFIRMAR ON TRANSACTION COMMIT AS BEGIN END")}, "NONE", true},
        {"cut, a trigger on DDL", true, {QStringLiteral("CREATE TRIGGER ANTES_DDL BEFORE ANY DDL STATEMENT AS BEGIN END")}, "NONE", true},
        {"cut, a collation", true, {QStringLiteral("CREATE COLLATION PTBR_CI FOR WIN1252 FROM WIN_PTBR CASE INSENSITIVE")}, "NONE", true},
        {"cut, a comment on the database", true, {QStringLiteral("COMMENT ON DATABASE IS 'nota'")}, "NONE", true},
        {"cut, a filter",
         true,
         {QStringLiteral("DECLARE FILTER F_NOTA INPUT_TYPE 1 OUTPUT_TYPE -4 ENTRY_POINT 'f_nota' MODULE_NAME 'filtros'")},
         "NONE",
         true},
        {"whole, a table holding a row",
         false,
         {QStringLiteral("CREATE TABLE NOTAS (TEXTO VARCHAR(20))"), QStringLiteral("INSERT INTO NOTAS VALUES ('guardada')")},
         "WIN1252",
         false},
    };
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
        if (!c.Sql.empty()) TestFb::Exec(arquivo, c.Sql);
        const ErpSchema::TEstadoBanco e = ErpSchema::EstadoBancoFirebird(arquivo, QStringLiteral("SYSDBA"), QString());
        EXPECT_EQ(e.ConjuntoCaracteres, QString::fromLatin1(c.Conjunto));
        EXPECT_EQ(e.TemObjetos, c.Objetos);
    }
}

}  // namespace
