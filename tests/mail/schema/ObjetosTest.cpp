#include "SchemaFixture.h"
#include "U_ARQUIVOS.Objetos.h"
#include <QDate>
#include <gtest/gtest.h>
#include <set>

using namespace ErpSchema;

class ObjetosTest : public SchemaTest {
protected:
    TVerificaObjetos &Obj() {
        Novo();
        FObj = std::make_unique<TVerificaObjetos>(*FArq, *FBanco);
        FObj->DefineCodigoEmpresa(QStringLiteral("1"));
        FObj->DefineMensagem([this](const QString &t, const QString &c) { FMensagens.append(c + QStringLiteral(": ") + t); });
        FMensagens.clear();
        return *FObj;
    }
    std::vector<QString> Col(TBanco b, const QString &sql) { return TestFb::QueryColumn(Conn(b), sql, FBancos.Senha); }
    QString Um(TBanco b, const QString &sql) {
        const auto r = Col(b, sql);
        return r.empty() ? QStringLiteral("<none>") : r[0];
    }
    std::set<QString> Nomes(TBanco b, const QString &sql) {
        std::set<QString> s;
        for (const auto &v : Col(b, sql)) s.insert(v.trimmed());
        return s;
    }
    // The constraints of a table: "NAME TYPE COL,COL".
    QStringList Restricoes(TBanco b, const QString &tabela) {
        QStringList l;
        for (const auto &v : Col(b, QStringLiteral(
                 "SELECT TRIM(RC.RDB$CONSTRAINT_NAME) || ' ' || TRIM(RC.RDB$CONSTRAINT_TYPE) || ' ' || "
                 "(SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS "
                 "WHERE RDB$INDEX_NAME = RC.RDB$INDEX_NAME ORDER BY RDB$FIELD_POSITION) S) "
                 "FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$RELATION_NAME = '%1' AND RC.RDB$INDEX_NAME IS NOT NULL "
                 "ORDER BY 1").arg(tabela)))
            l.append(v);
        return l;
    }
    // Executed statements other than the exceptions, which every run writes anew.
    QStringList Alteracoes() const {
        QStringList l;
        for (const auto &c : FBanco->Comandos)
            if (!c.startsWith(QLatin1String("CREATE OR ALTER EXCEPTION"))) l.append(c);
        return l;
    }
    void Todos(TVerificaObjetos &o) {
        o.VERIFICA_EXCECOES();
        o.VERIFICA_VIEWS();
        o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Principal, QString());
        o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Imagens, QString());
        o.VERIFICA_CHAVES_PRIMARIAS(FBancos.Log, QString());
        o.VERIFICA_CHAVES_ESTRANGEIRAS();
        o.VERIFICA_INDICES();
        o.VERIFICA_PROCEDURES();
    }
    void CriaSeq() {
        Exec(TBanco::Principal, {QStringLiteral("CREATE TABLE SEQ (EMPCODIGO INTEGER NOT NULL, IDSEQ INTEGER NOT NULL)")});
    }

    std::unique_ptr<TVerificaObjetos> FObj;
    QStringList FMensagens;
};

class ObjetosServerTest : public ObjetosTest {
protected:
    ObjetosServerTest() { FServidor = true; }
};

TEST(ErpObjetosData, ListsHoldWhatTheSchemaNames) {
    EXPECT_EQ(ErpIndices().size(), 269u);
    EXPECT_EQ(ErpChaves().size(), 454u);
    EXPECT_EQ(ErpExcecoes().size(), 9u);
    std::set<QString> ti, tc, nomes;
    int empresa = 0;
    for (const auto &i : ErpIndices()) {
        ti.insert(i.Tabela);
        EXPECT_TRUE(nomes.insert(i.Nome()).second) << i.Nome().toStdString();
    }
    for (const auto &c : ErpChaves()) {
        tc.insert(c.Tabela);
        EXPECT_TRUE(nomes.insert(c.Nome()).second) << c.Nome().toStdString();
        if (c.Colunas.last() == QLatin1String("EMPCODIGO") && c.ColunasReferencia.last() == QLatin1String("EMPCODIGO")) ++empresa;
    }
    EXPECT_EQ(ti.size(), 131u);
    EXPECT_EQ(tc.size(), 162u);
    EXPECT_EQ(empresa, 441);
    EXPECT_EQ(ErpIndices().front().Comando(), QStringLiteral("CREATE UNIQUE INDEX PROAPLI01 ON PROAPL (EMPCODIGO,PROCODIGO,MODELOID)"));
    EXPECT_EQ(ErpChaves().front().Comando(),
              QStringLiteral("ALTER TABLE PROALQ ADD CONSTRAINT PROALQFK01 FOREIGN KEY(PROCODIGO,EMPCODIGO)  REFERENCES PRO(CODIGO,EMPCODIGO)"));
    EXPECT_THROW(LeErpIndices(QStringLiteral("X\tMAIN\tQ:F_DM.TMP\tI01\tSIDEWAYS\tA\n")), Exception);
    EXPECT_THROW(LeErpChaves(QStringLiteral("X\tT:X\tFK01\tA,B\tR\tC\t\n")), Exception);
}

// The whole closing part of the chain over freshly made tables: every object the lists name, then
// a second run that only reads (exceptions are always rewritten).
TEST_F(ObjetosServerTest, FreshDatabasesGetEveryObjectThenNothingChanges) {
    Obj().VERIFICA_SEQUENCIAS();
    FArq->VERIFICA_TABELAS1();
    Novo().VERIFICA_TABELAS1();  // the columns that only come to tables that exist
    Todos(Obj());
    EXPECT_TRUE(FMensagens.isEmpty()) << FMensagens.join(QLatin1Char('\n')).toStdString();

    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log}) {
        std::set<QString> esperados;
        for (const auto &i : ErpIndices())
            if (i.Banco == b) esperados.insert(i.Nome());
        const auto indices = Nomes(b, QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 "
                                                     "AND RDB$INDEX_NAME NOT STARTING 'RDB$'"));
        for (const auto &n : esperados) EXPECT_TRUE(indices.count(n)) << n.toStdString();
        // every table has its PK_ key, generator and numbering trigger
        const auto tabelas = Nomes(b, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_TYPE = 0"));
        const auto chaves = Nomes(b, QStringLiteral("SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
        const auto gatilhos = Nomes(b, QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"));
        for (const auto &t : tabelas) {
            if (t == QLatin1String("SEQ")) continue;
            EXPECT_TRUE(chaves.count(QStringLiteral("PK_") + t)) << t.toStdString();
            EXPECT_TRUE(std::any_of(gatilhos.begin(), gatilhos.end(),
                                    [&](const QString &g) { return g.startsWith(t + QStringLiteral("_BI_AUTOINC_")); }))
                << t.toStdString();
        }
    }
    const auto fks = Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    for (const auto &c : ErpChaves()) EXPECT_TRUE(fks.count(c.Nome())) << c.Nome().toStdString();
    EXPECT_EQ(fks.size(), ErpChaves().size());
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'SEQPK01'")), QStringLiteral("1"));
    EXPECT_EQ(Um(TBanco::Log, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'SEQ_CORREIOCONTROLE'")), QStringLiteral("1"));
    const auto seqs = Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"));
    for (const char *s : {"SEQ_LOTEEVENTOCTE", "SEQ_CADASTROS_ECOMMERCE", "SEQ_PRODUTOS_ECOMMERCE"}) EXPECT_TRUE(seqs.count(QLatin1String(s))) << s;
    EXPECT_EQ(Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS")).size(), 9u);
    EXPECT_EQ(Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES")),
              (std::set<QString>{"ANALISEPDC", "APENAS_NUMEROS", "SET_CONTEXTO_USER", "SET_CONTEXTO_TRANSACTION"}));
    EXPECT_EQ(Um(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SALDOESTOQUE' AND RDB$VIEW_BLR IS NOT NULL")), QStringLiteral("1"));

    auto &o = Obj();
    FBanco->Zera();
    o.VERIFICA_SEQUENCIAS();
    Todos(o);
    EXPECT_EQ(Alteracoes(), QStringList{});
    EXPECT_EQ(FBanco->Comandos.size(), 9);
}
