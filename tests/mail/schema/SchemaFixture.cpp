/*
 * Builds the three test databases, puts a fresh updater over them and compares what the updater
 * made with what the schema data describes. SetUp names the databases and may create them, Novo()
 * stacks the real layer, the counting layer and the updater, and TearDown lets go of them in the
 * reverse order. For comparison, LeCatalogoTeste reads the columns from a database and
 * CatalogoEsperado derives them from ErpTabelas(); both write types through DescreveTipo, so
 * Diferencas can compare plain text. ConfereObjetos covers indexes, keys, triggers and other
 * objects that the column maps leave out. Modelo saves time by building a set of databases once
 * and copying the files for later tests.
 */
#include "SchemaFixture.h"
#include "ProcessoDeTeste.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "ErpObjetos.Data.h"
#include <algorithm>

using namespace ErpSchema;

std::unique_ptr<Fb::TFbConnection> AbreConexao(const QString &conn, const QString &senha) {
    Fb::TFbConnectOptions o;
    o.Database = conn;
    o.UserName = QStringLiteral("SYSDBA");
    o.Password = senha;
    return std::make_unique<Fb::TFbConnection>(o);
}

// Both sides of a comparison get their text here, so they agree only if they fill in the same
// fields of the type beforehand.
QString DescreveTipo(const TTipoCatalogo &t) {
    return t.Texto() + (t.NotNull ? QStringLiteral(" NOT NULL") : QString());
}

TCatalogoTeste LeCatalogoTeste(const QString &conn, const QString &senha) {
    auto c = AbreConexao(conn, senha);
    const auto r = c->OpenQuery(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
        "F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, RF.RDB$NULL_FLAG "
        "FROM RDB$RELATIONS R JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE R.RDB$SYSTEM_FLAG = 0"));
    TCatalogoTeste cat;
    // NULL is read as 0, which lets a nullable column, whose null flag may be NULL in the
    // catalogue, pass through the same comparison with 1 as the others.
    auto n = [](const Fb::TFbValue &v) { return v.IsNull() ? 0 : int(v.AsInt64()); };
    for (const auto &row : r.Rows) {
        TTipoCatalogo t;
        t.FieldType = n(row[2]);
        t.SubType = n(row[3]);
        // 37 and 14 are Firebird's codes for VARCHAR and CHAR. The length is kept for those two
        // alone, so that other types don't differ by a length that their text has no use for.
        t.Length = (t.FieldType == 37 || t.FieldType == 14) ? n(row[4]) : 0;
        t.Precision = n(row[5]);
        // Firebird stores the scale as a negative number: NUMERIC(13,2) has -2 in the catalogue
        // and becomes 2 here.
        t.Scale = -n(row[6]);
        t.NotNull = n(row[7]) == 1;
        // Precision is cleared where it isn't part of the declared type. CatalogoEsperado has a
        // matching step, and a change to one without the other would show up as false differences.
        if (t.FieldType == 261 || (t.SubType == 0 && t.FieldType != 37)) t.Precision = 0;
        cat[row[0].AsString() + QLatin1Char('.') + row[1].AsString()] = DescreveTipo(t);
    }
    return cat;
}

// The first pass finds keys missing from b or held there with another type, and the second adds
// those that only b has, so a key is reported once. A column T.A of type INTEGER that b lacks
// gives "T.A: INTEGER | -". Equal catalogues give an empty list.
QStringList Diferencas(const TCatalogoTeste &a, const TCatalogoTeste &b) {
    QStringList d;
    for (const auto &[k, v] : a) {
        const auto it = b.find(k);
        if (it == b.end()) d.append(k + QStringLiteral(": ") + v + QStringLiteral(" | -"));
        else if (it->second != v) d.append(k + QStringLiteral(": ") + v + QStringLiteral(" | ") + it->second);
    }
    for (const auto &[k, v] : b)
        if (!a.count(k)) d.append(k + QStringLiteral(": - | ") + v);
    return d;
}

// A table may be listed more than once, and assigning by key lets the column type of a later visit
// replace that of an earlier one. With comAdicoes false the result is what newly created tables
// have; with true it also holds the columns that come from Adiciona checks.
TCatalogoTeste CatalogoEsperado(TBanco banco, bool comAdicoes) {
    TCatalogoTeste cat;
    for (const auto &t : ErpTabelas()) {
        if (t.Banco != banco) continue;
        for (const auto &c : t.Colunas) {
            auto tipo = TipoDoTexto(c.Tipo);
            if (tipo.SubType == 0 && tipo.FieldType != 37) tipo.Precision = 0;
            cat[t.Nome + QLatin1Char('.') + NomeCatalogo(c.Nome)] = DescreveTipo(tipo);
        }
        if (!comAdicoes) continue;
        for (const auto &v : t.Verificacoes) {
            const QString k = t.Nome + QLatin1Char('.') + NomeCatalogo(v.Coluna);
            // A column already in the map keeps the type it has there, so an Adiciona check
            // describes only a column that is not known yet.
            if (v.Tipo != TTipoVerificacao::Adiciona || cat.count(k)) continue;
            cat[k] = DescreveTipo(TipoDoTexto(v.TipoTexto));
        }
    }
    return cat;
}

// FServidor and FCriaBancos are read here, so a derived fixture has to set them before SetUp runs,
// for example in its constructor.
void SchemaTest::SetUp() {
    TempDirTest::SetUp();
    if (FServidor) {
        const auto s = TestFb::RunningServer();
        // The skip returns before FBancos is filled, and TearDown relies on the empty name to know
        // that there is nothing to drop.
        if (!s) GTEST_SKIP() << "no loopback server";
        // The temporary folder's name becomes a prefix of the file names: a folder abc gives
        // abcERP.FDB under the server's data folder, which keeps tests with different folders
        // apart.
        const QString base = s->Root + QStringLiteral("/data/") + QFileInfo(TempPath()).fileName();
        FBancos = {s->Connection(base + QStringLiteral("ERP.FDB")), s->Connection(base + QStringLiteral("ERPIMG.FDB")),
                   s->Connection(base + QStringLiteral("ERPLOG.FDB")), s->Password};
    } else {
        FBancos = {TempFile(QStringLiteral("ERP.FDB")), TempFile(QStringLiteral("ERPIMG.FDB")),
                   TempFile(QStringLiteral("ERPLOG.FDB")), {}};
    }
    if (FCriaBancos)
        for (const auto &b : {FBancos.Principal, FBancos.Imagens, FBancos.Log}) TestFb::CreateDatabase(b, FBancos.Senha);
}

// FArq works over *FBanco, which holds a reference to *FReal, so they are released from the
// outermost inwards.
void SchemaTest::Fecha() {
    FArq.reset();
    FBanco.reset();
    FReal.reset();
}

// The first call for a name runs constroi and copies the three files out; later calls skip it and
// copy them back in. For the name base, ERP.FDB is kept as base.ERP.FDB. When the files are
// copied, the updater is closed first, so a reference from an earlier Novo() is no longer valid
// and the test must call Novo() again.
void SchemaTest::Modelo(const QString &nome, const std::function<void()> &constroi) {
    static QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/tv-erp-modelos-XXXXXX"));
    static std::set<QString> feitos;
    // Gone with the program however it ends.
    static const bool vigiada = pasta.isValid() && TesteProcessos::PastaDoPrograma(QFile::encodeName(pasta.path()));
    if (FServidor || !vigiada) {
        constroi();
        return;
    }
    const QString modelo = pasta.filePath(nome);
    const bool feito = feitos.count(nome) > 0;
    if (!feito) constroi();
    Fecha();
    for (const auto &b : {TBanco::Principal, TBanco::Imagens, TBanco::Log}) {
        const QString copia = modelo + QLatin1Char('.') + QFileInfo(Conn(b)).fileName();
        if (feito) {
            // SetUp may already have created a database at this path, and it has to make room for
            // the copy.
            QFile::remove(Conn(b));
            TestFb::CopyDatabase(copia, Conn(b));
        } else {
            QDir().mkpath(pasta.path());
            TestFb::CopyDatabase(Conn(b), copia);
        }
    }
    // Recorded only after the copies are made, so an exception while building or copying leaves
    // the name unmarked and the next test builds it again.
    feitos.insert(nome);
}

void SchemaTest::TearDown() {
    // The fixture's own attachments must be gone first, since Firebird won't drop a database that
    // is in use.
    Fecha();
    if (FServidor && !FBancos.Principal.isEmpty()) {
        for (const auto &b : {FBancos.Principal, FBancos.Imagens, FBancos.Log}) {
            // Each drop has its own handler, so a database that was never made or can't be opened
            // doesn't keep the others from being dropped.
            try {
                auto c = AbreConexao(b, FBancos.Senha);
                c->Open();
                c->ExecSQL(QStringLiteral("DROP DATABASE"));
            } catch (...) {
            }
        }
    }
}

QString SchemaTest::Conn(TBanco banco) const {
    return banco == TBanco::Principal ? FBancos.Principal : banco == TBanco::Imagens ? FBancos.Imagens : FBancos.Log;
}

// The previous updater is destroyed here, so references returned by earlier calls end with it, and
// so do the counts and notices it held. FStatus is cleared last, which leaves it with messages
// from the caller's own actions.
TF_ARQUIVOS &SchemaTest::Novo() {
    FArq.reset();
    FBanco.reset();
    FReal.reset();
    // A local copy is captured by value, so the connection factory doesn't depend on the fixture's
    // field.
    const QString senha = FBancos.Senha;
    FReal = std::make_unique<TErpBancoFb>(TErpBancoFb::TBancos{FBancos.Principal, FBancos.Imagens, FBancos.Log},
                                          [senha](const QString &nome) { return AbreConexao(nome, senha); });
    FBanco = std::make_unique<TBancoContado>(*FReal);
    FArq = std::make_unique<TF_ARQUIVOS>(*FBanco);
    FArq->DefineStatus([this](const QString &s) { FStatus.append(s); });
    FArq->DefineCodigoEmpresa(QStringLiteral("1"));
    FStatus.clear();
    return *FArq;
}

void SchemaTest::Exec(TBanco banco, const std::vector<QString> &sql) {
    TestFb::Exec(Conn(banco), sql, FBancos.Senha);
}

std::set<QString> SchemaTest::Nomes(TBanco b, const QString &sql) {
    std::set<QString> s;
    // Firebird may return catalogue names padded with blanks, which would make the lookups by name
    // fail without the trim.
    for (const auto &v : TestFb::QueryColumn(Conn(b), sql, FBancos.Senha)) s.insert(v.trimmed());
    return s;
}

void SchemaTest::ConfereObjetos() {
    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log}) {
        std::set<QString> esperados;
        for (const auto &i : ErpIndices())
            if (i.Banco == b) esperados.insert(i.Nome());
        // Names starting with RDB$ are those Firebird gives by itself, for instance to the index
        // of an unnamed constraint, and are left out.
        const auto indices = Nomes(b, QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 "
                                                     "AND RDB$INDEX_NAME NOT STARTING 'RDB$'"));
        for (const auto &n : esperados) EXPECT_TRUE(indices.count(n)) << n.toStdString();
        // every table has its PK_ key, generator and numbering trigger
        const auto tabelas = Nomes(b, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_TYPE = 0"));
        const auto chaves = Nomes(b, QStringLiteral("SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
        const auto gatilhos = Nomes(b, QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"));
        for (const auto &t : tabelas) {
            // SEQ doesn't follow the PK_ naming; its key is checked below under the name SEQPK01.
            if (t == QLatin1String("SEQ")) continue;
            EXPECT_TRUE(chaves.count(QStringLiteral("PK_") + t)) << t.toStdString();
            EXPECT_TRUE(std::any_of(gatilhos.begin(), gatilhos.end(),
                                    [&](const QString &g) { return g.startsWith(t + QStringLiteral("_BI_AUTOINC_")); }))
                << t.toStdString();
        }
    }
    // Taking the first element without a check is sound for the COUNT(*) queries it is used with,
    // since they return exactly one row.
    auto um = [this](TBanco b, const QString &sql) { return *Nomes(b, sql).begin(); };
    const auto fks = Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    for (const auto &c : ErpChaves()) EXPECT_TRUE(fks.count(c.Nome())) << c.Nome().toStdString();
    // The loop above proves that nothing is missing; equal sizes prove that there is no foreign
    // key beyond the list.
    EXPECT_EQ(fks.size(), ErpChaves().size());
    EXPECT_EQ(um(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'SEQPK01'")), QStringLiteral("1"));
    EXPECT_EQ(um(TBanco::Log, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'SEQ_CORREIOCONTROLE'")), QStringLiteral("1"));
    const auto seqs = Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"));
    for (const char *s : {"SEQ_LOTEEVENTOCTE", "SEQ_CADASTROS_ECOMMERCE", "SEQ_PRODUTOS_ECOMMERCE"}) EXPECT_TRUE(seqs.count(QLatin1String(s))) << s;
    EXPECT_EQ(Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS")).size(), 9u);
    EXPECT_EQ(Nomes(TBanco::Principal, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES")),
              (std::set<QString>{"ANALISEPDC", "APENAS_NUMEROS", "SET_CONTEXTO_USER", "SET_CONTEXTO_TRANSACTION"}));
    // RDB$VIEW_BLR is filled for views and NULL for tables, so this also tells that SALDOESTOQUE
    // wasn't made as a table.
    EXPECT_EQ(um(TBanco::Principal, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SALDOESTOQUE' AND RDB$VIEW_BLR IS NOT NULL")), QStringLiteral("1"));
}
