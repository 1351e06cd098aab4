// The local schema builder on real embedded files: a new file, an up-to-date file, files of older
// layouts built with plain DDL, and runs that fail midway and resume.
#include "EsquemaCatalogo.h"
#include "EsquemaEsperado.h"
#include "Fb.Error.h"
#include "FbTestDb.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.Error.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"
#include "LinhaTest.h"
#include "ModeloBancoLocal.h"
#include "ProcessoDeTeste.h"
#include "Tarvondo.Database.Tabelas.h"
#include "Tarvondo.Database.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Tarvondo::Esquema;

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

std::vector<QString> Col(const QString &db, const char *sql) { return TestFb::QueryColumn(db, S(sql)); }

struct TSessaoTeste : ISessaoForcarAtualizacao {
    bool Produtos = false;
    void SetForcarAtualizacaoGeralProdutos(bool value) override { Produtos = value; }
};

void ExpectTabela(const std::map<QString, QString> &atual, const QString &nome, const QString &texto)
{
    const auto it = atual.find(nome);
    ASSERT_NE(it, atual.end()) << nome.toStdString();
    EXPECT_EQ(it->second.toStdString(), texto.toStdString()) << nome.toStdString();
}

// Every table of a new file, except those named in `exceto`, has the new layout; the 15 indexes exist.
void ExpectCatalogoNovo(const QString &db, const QStringList &exceto = {})
{
    const auto esperado = EsquemaCatalogo::Esperado(EsquemaEsperado::Tabelas);
    const auto atual = EsquemaCatalogo::Tabelas(db);
    ASSERT_EQ(esperado.size(), 33u);
    for (const auto &[nome, texto] : esperado)
        if (!exceto.contains(nome))
            ExpectTabela(atual, nome, texto);
    EXPECT_EQ(atual.size(), esperado.size());
    EXPECT_EQ(EsquemaCatalogo::Indices(db).toStdString(), std::string(EsquemaEsperado::Indices));
}

// Passes everything to the real query engine and notes each text that is opened or executed.
class TQueryEngineContador : public IQueryEngine {
public:
    explicit TQueryEngineContador(IQueryEnginePtr q) : FQ(std::move(q)) {}
    QStringList Leituras, Comandos;

    IQueryEngine &Reset() override { FQ->Reset(); return *this; }
    IQueryEngine &Clear() override { FQ->Clear(); return *this; }
    IQueryEngine &Add(const QString &Str) override { FQ->Add(Str); return *this; }
    IQueryEngine &Open() override
    {
        Leituras << Texto();
        FQ->Open();
        return *this;
    }
    IQueryEngine &Exec(bool AReturn) override
    {
        Comandos << Texto();
        FQ->Exec(AReturn);
        return *this;
    }
    IQueryEngine &Close() override { FQ->Close(); return *this; }
    IQueryEngine &IndexFieldNames(const QString &Fields) override { FQ->IndexFieldNames(Fields); return *this; }
    QString IndexFieldNames() override { return FQ->IndexFieldNames(); }
    TDataSet &DataSet() override { return FQ->DataSet(); }
    IQueryEngine &ProviderFlags(const QString &FieldName, TProviderFlags AProviderFlags) override
    {
        FQ->ProviderFlags(FieldName, AProviderFlags);
        return *this;
    }
    bool ApplyUpdates() override { return FQ->ApplyUpdates(); }
    bool Refresh() override { return FQ->Refresh(); }
    bool UpdatesPending() override { return FQ->UpdatesPending(); }
    IQueryEngine &CancelUpdates() override { FQ->CancelUpdates(); return *this; }
    bool FindKey(const QVariantList &KeyValues) override { return FQ->FindKey(KeyValues); }
    void FindNearest(const QVariantList &AKeyValues) override { FQ->FindNearest(AKeyValues); }
    Fb::TFbParams &Params() override { return FQ->Params(); }
    QString SQLCommand() override { return FQ->SQLCommand(); }
    QString SQLCommandParameterized() override { return FQ->SQLCommandParameterized(); }
    int RowsAffected() override { return FQ->RowsAffected(); }
    int RetornaAutoIncremento(const QString &ASequenceName) override { return FQ->RetornaAutoIncremento(ASequenceName); }
    int RetornaAutoIncremento(const QString &ASequenceName, const QString &ATableDest,
                              const QString &AFieldDest) override
    {
        return FQ->RetornaAutoIncremento(ASequenceName, ATableDest, AFieldDest);
    }
    IQueryEngine &Paginate(int APage, int ARowsPerPage) override { FQ->Paginate(APage, ARowsPerPage); return *this; }
    int TotalPages() override { return FQ->TotalPages(); }
    IQueryEngine &SetAutoIncField(const QString &AFieldName) override { FQ->SetAutoIncField(AFieldName); return *this; }
    IQueryEngine &SetAutoIncGeneratorName(const QString &AGeneratorName) override
    {
        FQ->SetAutoIncGeneratorName(AGeneratorName);
        return *this;
    }
    TDbEngineAbstract *DBEngine() override { return FQ->DBEngine(); }
    TDateTime ExecutionStartTime() override { return FQ->ExecutionStartTime(); }
    TDateTime ExecutionEndTime() override { return FQ->ExecutionEndTime(); }

private:
    // The text about to run, one line per added line.
    QString Texto() { return FQ->SQLCommandParameterized().replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    IQueryEnginePtr FQ;
};

}  // namespace

class BancoDeDadosTest : public FbDatabaseTest {
protected:
    // One start of the program: a new engine on the file, the builder made, called once and freed.
    void Verificar()
    {
        const auto banco = NovoBanco(DbPath());
        TBancoDeDados builder(banco.get(), FSessao);
        builder.VerficarBancoDeDados();
    }

    // Catalogue reads and statements of one run through the hook of the query engine.
    struct TContagem {
        QStringList Leituras, Comandos;
    };
    TContagem VerificarContando();

    // Runs plain DDL/DML through a short attachment of its own.
    void Sql(std::initializer_list<const char *> statements)
    {
        std::vector<QString> v;
        for (const char *s : statements)
            v.push_back(S(s));
        TestFb::Exec(DbPath(), v);
    }

    static std::shared_ptr<TDbEngineAbstract> NovoBanco(const QString &path);

    TSessaoTeste FSessao;
};

class TabelasLocaisTest : public FbDatabaseTest {};

// The creation text of every table and index, run as written, gives the expected layout.
TEST_F(TabelasLocaisTest, CreationTextGivesTheExpectedCatalogue)
{
    std::vector<QString> sql;
    for (const TTabela &t : Tabelas())
        sql.push_back(LinhasCriacao(t).join(QLatin1Char('\n')));
    for (const TIndice &i : Indices())
        sql.push_back(i.Sql());
    TestFb::Exec(DbPath(), sql);
    ExpectCatalogoNovo(DbPath());
}

std::shared_ptr<TDbEngineAbstract> BancoDeDadosTest::NovoBanco(const QString &path)
{
    // The session's settings for the local file.
    IDbEngineConfigPtr config = TDBConfigMemory::New();
    config->Driver(TDBDriver::FirebirdEmbedded).Database(path).User(S("sysdba")).CharSet(S("WIN1252"));
    config->BuildDatabase(true);
    return TDBEngineFactory::Create(config);
}

BancoDeDadosTest::TContagem BancoDeDadosTest::VerificarContando()
{
    const auto banco = NovoBanco(DbPath());
    const auto contador = std::make_shared<TQueryEngineContador>(TQueryEngine::New(banco.get()));
    {
        TBancoDeDados builder(contador, FSessao);
        builder.VerficarBancoDeDados();
    }
    return {contador->Leituras, contador->Comandos};
}

// A new, empty file: every table with its layout, the indexes, and the parameter row at once.
TEST_F(BancoDeDadosTest, NewFileGetsEveryTableIndexAndTheParameterRow)
{
    const TContagem contagem = VerificarContando();
    ExpectCatalogoNovo(DbPath());

    // Creation only: 33 tables, the parameter row and 15 indexes; nothing altered, dropped or deleted.
    QStringList criacoes, outros;
    for (const QString &c : contagem.Comandos)
        (c.startsWith(S("CREATE ")) ? criacoes : outros) << c.section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(criacoes.size(), 33 + 15);
    EXPECT_EQ(outros, QStringList{S("INSERT INTO PAR")});

    // The default row exists during this first run, so the first download and login stamps apply.
    EXPECT_EQ(Col(DbPath(), "SELECT ULT_ENV || '|' || PERC_DESC_AVISTA || '|' || PERC_DESC_PRAZO || '|' || "
                            "PERC_DESC_AVISTA_VAREJO || '|' || PERC_DESC_PRAZO_VAREJO || '|' || MARKUP_CLIENTE || '|' "
                            "|| COALESCE(ULT_ATU_ERRO, 'null') FROM PAR"),
              std::vector<QString>{S("0|0.00|0.00|0.00|0.00|0.00|null")});
    EXPECT_FALSE(FSessao.Produtos);

    // Defaults and keys behave as the layout says.
    Sql({"INSERT INTO PEDI (PED_NUM, PROCODIGO) VALUES (1, 10)",
         "INSERT INTO PED (PED_NUM) VALUES (1)",
         "INSERT INTO GRP (CODIGO, DESCRICAO) VALUES (7, 'G')",
         "INSERT INTO GRP (CODIGO, DESCRICAO, DATAHORA) VALUES (8, 'H', '2020-01-02 03:04:05')",
         "INSERT INTO ESTOQUESALDO (PROCODIGO, ESTOQUE) VALUES (5, 'x')",
         "INSERT INTO ESTOQUESALDO (PROCODIGO, ESTOQUE) VALUES (6, 'y')"});
    EXPECT_EQ(Col(DbPath(), "SELECT PRECOPROMOCIONAL || PRECOCUSTOMIZADO FROM PEDI"), std::vector<QString>{S("NN")});
    EXPECT_EQ(Col(DbPath(), "SELECT COALESCE(MSG_STATUS, '<null>') FROM PED"), std::vector<QString>{S("<null>")});
    EXPECT_EQ(Col(DbPath(), "SELECT IIF(DATAHORA > CURRENT_DATE - 1, 'now', CAST(DATAHORA AS VARCHAR(30))) FROM GRP ORDER BY CODIGO"),
              (std::vector<QString>{S("now"), S("2020-01-02 03:04:05.0000")}));
    EXPECT_EQ(Col(DbPath(), "SELECT ID FROM ESTOQUESALDO ORDER BY ID"), (std::vector<QString>{S("1"), S("2")}));
    // Unique indexes refuse duplicates; STATUS_ADICIONADO takes seven characters, not eight.
    EXPECT_THROW(Sql({"INSERT INTO PEDI (PED_NUM, PROCODIGO) VALUES (1, 10)"}), std::runtime_error);
    EXPECT_THROW(Sql({"INSERT INTO ESTOQUESALDO (PROCODIGO) VALUES (5)"}), std::runtime_error);
    EXPECT_THROW(Sql({"UPDATE PEDI SET STATUS_ADICIONADO = 'Offline!'"}), std::runtime_error);
    Sql({"UPDATE PEDI SET STATUS_ADICIONADO = 'Offline'"});
}

// An up-to-date file: only catalogue reads, and existing rows stay as they are.
TEST_F(BancoDeDadosTest, UpToDateFileOnlyGetsCatalogueReads)
{
    Verificar();
    Sql({"UPDATE PAR SET ULT_ENV = 41, MARKUP_CLIENTE = 12.5",
         "INSERT INTO PROCS (PROCODIGO, PROCODIGOSIM, STATUS) VALUES (1, 2, 'ATIVO')",
         "INSERT INTO USUARIO (EMAIL, SENHA, SENHA_CRIPT) VALUES ('a@b', 'x', 'SIM')"});
    const auto antes = EsquemaCatalogo::Tabelas(DbPath());

    const TContagem contagem = VerificarContando();
    EXPECT_EQ(contagem.Comandos, QStringList());
    // 34 table tests (CSD twice), the columns of the 10 tables that have late ones (each opened
    // once), one type test, one read of PAR and 15 index tests.
    EXPECT_EQ(contagem.Leituras.size(), 34 + 10 + 1 + 1 + 15);

    EXPECT_EQ(EsquemaCatalogo::Tabelas(DbPath()), antes);
    EXPECT_EQ(Col(DbPath(), "SELECT COUNT(*) || '|' || MAX(ULT_ENV) || '|' || MAX(MARKUP_CLIENTE) FROM PAR"),
              std::vector<QString>{S("1|41|12.50")});
    EXPECT_EQ(Col(DbPath(), "SELECT COUNT(*) FROM PROCS"), std::vector<QString>{S("1")});
    EXPECT_EQ(Col(DbPath(), "SELECT SENHA_CRIPT FROM USUARIO"), std::vector<QString>{S("SIM")});
    EXPECT_FALSE(FSessao.Produtos);
}

// Each catalogue test says what it is about to check, before its read: a table, a column of a
// table, a column's size, an index.
TEST_F(BancoDeDadosTest, EachCatalogueTestSaysWhatItChecksBeforeItReads)
{
    Verificar();
    const auto banco = NovoBanco(DbPath());
    const auto contador = std::make_shared<TQueryEngineContador>(TQueryEngine::New(banco.get()));
    std::vector<std::pair<QString, qsizetype>> status;  // each text, with the reads made before it
    {
        TBancoDeDados builder(contador, FSessao);
        builder.DefineStatus([&](const QString &t) { status.emplace_back(t, contador->Leituras.size()); });
        builder.VerficarBancoDeDados();
    }
    // 34 table tests, 66 column tests (two of PROCS.STATUS), the type test and 15 index tests.
    ASSERT_EQ(status.size(), 34u + 66u + 1u + 15u);
    EXPECT_EQ(status.front(), std::make_pair(S("Verificando tabela EMP..."), qsizetype(0)));
    EXPECT_EQ(status.back().first, QStringLiteral("Verificando índice CSDII01 da tabela CSDI..."));
    EXPECT_EQ(status.back().second, contador->Leituras.size() - 1) << "said before its own read";
    auto posicao = [&](const QString &t) {
        const auto it = std::find_if(status.begin(), status.end(), [&](const auto &s) { return s.first == t; });
        return it == status.end() ? -1 : int(it - status.begin());
    };
    const QStringList emOrdem{S("Verificando tabela PRO..."), S("Verificando campo PRECO_LIQ_AVISTA na tabela PRO..."),
                              S("Verificando campo AplicarPara na tabela TPPTARVONDOVAL..."),
                              S("Verificando tamanho do campo PED_FAB da tabela PEDI..."),
                              QStringLiteral("Verificando índice ESTOQUESALDOI01 da tabela ESTOQUESALDO...")};
    int anterior = -1;
    for (const QString &t : emOrdem) {
        const int p = posicao(t);
        EXPECT_GT(p, anterior) << t.toStdString();
        anterior = p;
    }
}

// A file of older layouts: late columns appended in their order with their upgrade types, the
// product flag set, the one-time data fixes applied, the short PED_FAB widened, the outdated return
// tables replaced and the missing tables created.
TEST_F(BancoDeDadosTest, OlderLayoutsAreBroughtToTheCurrentOne)
{
    Sql({"CREATE TABLE PRO (CODIGO INTEGER generated by default as identity primary key, PRO_FAB VARCHAR(20), "
         "PRO_DES VARCHAR(60), PRO_APL BLOB SUB_TYPE 1 COLLATE WIN_PTBR, PRO_UNI VARCHAR(06), PRO_EMBE NUMERIC(10,2), "
         "PRO_EMB NUMERIC(10,2), PRO_MAR VARCHAR(60), PRO_PVN NUMERIC(13,4), PRO_PACOTE NUMERIC(13,4), "
         "PRO_PVN_AJUS NUMERIC(13,4), PRO_PACOTE_AJUS NUMERIC(13,4), PRO_DTC DATE, ULT_ATU DATE, PRO_NBM VARCHAR(10), "
         "PRO_SIT VARCHAR(10), TIPOPROMOCAO VARCHAR(15), QTDEPROMOCAO NUMERIC(06,2), INICIOPROMOCAO DATE, "
         "FINALPROMOCAO DATE, PRECOPROMOCAO NUMERIC(13,4), PRECOPROMOCAO_AJUS NUMERIC(13,4), "
         "PROPREMAXP NUMERIC(13,4), PROPREMAXV NUMERIC(13,4), PRODESC VARCHAR(1), SAIUDELINHA VARCHAR(3), "
         "STATUS VARCHAR(08))",
         "INSERT INTO PRO (CODIGO, PRO_FAB, PRO_PVN) VALUES (100, 'F-100', 12.5)",
         "CREATE TABLE PROCS (ID INTEGER generated by default as identity primary key, "
         "PROCODIGO INTEGER NOT NULL, PROCODIGOSIM INTEGER NOT NULL)",
         "INSERT INTO PROCS (PROCODIGO, PROCODIGOSIM) VALUES (1, 2)",
         "INSERT INTO PROCS (PROCODIGO, PROCODIGOSIM) VALUES (1, 2)",
         "CREATE TABLE TPPTARVONDOVAL (ID INTEGER generated by default as identity primary key, CADCODIGO INTEGER, "
         "VLRINICIAL NUMERIC(13,2), VLRFINAL NUMERIC(13,2), VLRMINPARCELA NUMERIC(13,2), TIPOOPE VARCHAR(10), "
         "STATUS VARCHAR(08))",
         "CREATE TABLE PED (CONTROLE INTEGER generated by default as identity primary key, PED_NUM INTEGER, "
         "PED_ACRES INTEGER, PED_DAT DATE, PED_TIP VARCHAR(01), PED_VEN INTEGER, PED_CLI INTEGER, "
         "PED_CLIN VARCHAR(60), PED_PDC NUMERIC(13,4), PED_PER VARCHAR(40), PED_STATUS VARCHAR(20), "
         "PED_P01 INTEGER, PED_P04 INTEGER, PED_OBS1 VARCHAR(70), PED_OBS2 VARCHAR(70), PED_OBS3 VARCHAR(70), "
         "COND_PAGTO VARCHAR(30), PED_DATENV TIMESTAMP, MVSCONTROLE INTEGER, PED_VERSAO VARCHAR(70))",
         "INSERT INTO PED (PED_NUM) VALUES (1)",
         "CREATE TABLE PEDI (CONTROLE INTEGER generated by default as identity primary key, PEDCONTROLE INTEGER, "
         "PED_NUM INTEGER, PED_DAT DATE, PROCODIGO INTEGER, PED_FAB VARCHAR(15), PED_QTD NUMERIC(10,4), "
         "PED_PVN NUMERIC(13,4), PED_PDI NUMERIC(13,4), PED_ACS VARCHAR(01), QTDE_ATENDIDA NUMERIC(10,4))",
         "INSERT INTO PEDI (PED_NUM, PROCODIGO, PED_FAB) VALUES (1, 100, 'ABCDEFGHIJKLMNO')",
         "CREATE TABLE CSD (CONTROLE INTEGER generated by default as identity primary key, CLICODIGO INTEGER, "
         "STATUS VARCHAR(20))",
         "INSERT INTO CSD (CLICODIGO) VALUES (3)",
         "CREATE TABLE CSDI (CONTROLE INTEGER generated by default as identity primary key, CSDCONTROLE INTEGER)",
         "INSERT INTO CSDI (CSDCONTROLE) VALUES (1)",
         "CREATE TABLE PAR (ID INTEGER generated by default as identity primary key, ULT_ENV INTEGER, "
         "ULT_ATU TIMESTAMP)",
         "CREATE TABLE USUARIO (ID INTEGER generated by default as identity primary key, CODIGO_CADASTRO INTEGER, "
         "CODIGO_VENDEDOR INTEGER, EMAIL VARCHAR(250), SENHA VARCHAR(250), NOME_USUARIO VARCHAR(250), "
         "LOGIN_SALVO VARCHAR(3), TIPO_USUARIO VARCHAR(20), CNPJ VARCHAR(18), RAZAO_SOCIAL VARCHAR(60), "
         "ACEITOU_TERMOS VARCHAR(3), TOKEN BLOB SUB_TYPE 1)",
         "INSERT INTO USUARIO (EMAIL, SENHA) VALUES ('a@b', 'um')",
         "INSERT INTO USUARIO (EMAIL, SENHA) VALUES ('c@d', 'dois')"});

    const TContagem contagem = VerificarContando();

    const QStringList atualizadas{S("PRO"), S("PROCS"), S("TPPTARVONDOVAL"), S("PED"), S("PEDI"), S("PAR"),
                                  S("USUARIO")};
    ExpectCatalogoNovo(DbPath(), atualizadas);
    const auto atual = EsquemaCatalogo::Tabelas(DbPath());
    const auto esperado = EsquemaCatalogo::Esperado(R"(
PRO:
CODIGO INTEGER NOT NULL IDENTITY PK
PRO_FAB VARCHAR(20)
PRO_DES VARCHAR(60)
PRO_APL BLOB SUB_TYPE 1 COLLATE WIN_PTBR
PRO_UNI VARCHAR(6)
PRO_EMBE NUMERIC(10,2)
PRO_EMB NUMERIC(10,2)
PRO_MAR VARCHAR(60)
PRO_PVN NUMERIC(13,4)
PRO_PACOTE NUMERIC(13,4)
PRO_PVN_AJUS NUMERIC(13,4)
PRO_PACOTE_AJUS NUMERIC(13,4)
PRO_DTC DATE
ULT_ATU DATE
PRO_NBM VARCHAR(10)
PRO_SIT VARCHAR(10)
TIPOPROMOCAO VARCHAR(15)
QTDEPROMOCAO NUMERIC(6,2)
INICIOPROMOCAO DATE
FINALPROMOCAO DATE
PRECOPROMOCAO NUMERIC(13,4)
PRECOPROMOCAO_AJUS NUMERIC(13,4)
PROPREMAXP NUMERIC(13,4)
PROPREMAXV NUMERIC(13,4)
PRODESC VARCHAR(1)
SAIUDELINHA VARCHAR(3)
STATUS VARCHAR(8)
PRECO_LIQ_AVISTA NUMERIC(13,4)
PRECO_LIQ_APRAZO NUMERIC(13,4)
PRECO_PCT_LIQ_AVISTA NUMERIC(13,4)
PRECO_PCT_LIQ_APRAZO NUMERIC(13,4)
PRECOPROMOCAOFUTURO NUMERIC(13,4)
PRO_FABCODIGO INTEGER
PRO_GRPSCODIGO INTEGER
PRO_GRPSDESCRICAO VARCHAR(50)
PRO_ALIQUOTA_INTERNA NUMERIC(6,2)

PROCS:
ID INTEGER NOT NULL IDENTITY PK
PROCODIGO INTEGER NOT NULL
PROCODIGOSIM INTEGER NOT NULL
STATUS VARCHAR(8)

TPPTARVONDOVAL:
ID INTEGER NOT NULL IDENTITY PK
CADCODIGO INTEGER
VLRINICIAL NUMERIC(13,2)
VLRFINAL NUMERIC(13,2)
VLRMINPARCELA NUMERIC(13,2)
TIPOOPE VARCHAR(10)
STATUS VARCHAR(8)
APLICARPARA VARCHAR(13)

PED:
CONTROLE INTEGER NOT NULL IDENTITY PK
PED_NUM INTEGER
PED_ACRES INTEGER
PED_DAT DATE
PED_TIP VARCHAR(1)
PED_VEN INTEGER
PED_CLI INTEGER
PED_CLIN VARCHAR(60)
PED_PDC NUMERIC(13,4)
PED_PER VARCHAR(40)
PED_STATUS VARCHAR(20)
PED_P01 INTEGER
PED_P04 INTEGER
PED_OBS1 VARCHAR(70)
PED_OBS2 VARCHAR(70)
PED_OBS3 VARCHAR(70)
COND_PAGTO VARCHAR(30)
PED_DATENV TIMESTAMP
MVSCONTROLE INTEGER
PED_VERSAO VARCHAR(70)
MSG_STATUS VARCHAR(5000) DEFAULT ''
PED_DATFIN TIMESTAMP
TOTALPRODUTOS NUMERIC(13,4)
TOTALICMSST NUMERIC(13,4)
TOTALFRETE NUMERIC(13,4)
TOTALOPERACAO NUMERIC(13,4)
PROTOCOLOENVIO INTEGER
DATA_ATUALIZACAO_STATUS VARCHAR(20)

PEDI:
CONTROLE INTEGER NOT NULL IDENTITY PK
PEDCONTROLE INTEGER
PED_NUM INTEGER
PED_DAT DATE
PROCODIGO INTEGER
PED_FAB VARCHAR(20)
PED_QTD NUMERIC(10,4)
PED_PVN NUMERIC(13,4)
PED_PDI NUMERIC(13,4)
PED_ACS VARCHAR(1)
QTDE_ATENDIDA NUMERIC(10,4)
PRECOPROMOCIONAL VARCHAR(1) DEFAULT 'N'
PRECOCUSTOMIZADO VARCHAR(1) DEFAULT 'N'
PED_DATINC TIMESTAMP
QTDE_RESERVA_INTERNA NUMERIC(10,4)
QTDE_RESERVA_EXTERNA NUMERIC(10,4)
STATUS_ADICIONADO VARCHAR(7)

PAR:
ID INTEGER NOT NULL IDENTITY PK
ULT_ENV INTEGER
ULT_ATU TIMESTAMP
PERC_DESC_AVISTA NUMERIC(6,2)
PERC_DESC_PRAZO NUMERIC(6,2)
MARKUP_CLIENTE NUMERIC(6,2)
PERC_DESC_AVISTA_VAREJO NUMERIC(6,2)
PERC_DESC_PRAZO_VAREJO NUMERIC(6,2)
DIF_MAX_PERC_PER NUMERIC(6,2)
ULT_ACESSO TIMESTAMP
MOSTRAR_PRECO_ABA_PRODUTO VARCHAR(6)
PRIMEIRO_ENVIO_PED_CLIENTE TIMESTAMP
MSG_CLIENTE_PRECO_FORA_ESTADO BLOB SUB_TYPE 1
MSG_SOBRE_FRETE_CLIENTE BLOB SUB_TYPE 1
MSG_REQUISITOS_SISTEMA BLOB SUB_TYPE 1
SALDO_PRODUTO_HABILITAR_RESERVA INTEGER
LIBERAR_GARANTIA_CLIENTE VARCHAR(3)
LIBERAR_DEVOLUCAO_CLIENTE VARCHAR(3)
LIBERAR_GARANTIA_REPRESENTANTE VARCHAR(3)
LIBERAR_DEVOLUCAO_REPRESENTANTE VARCHAR(3)
DESATIVAR_CONSULTA_ONLINE VARCHAR(3)
ULT_ATU_ERRO VARCHAR(3)
MSGORCAMENTO BLOB SUB_TYPE 1
MSG_PRIMEIRO_PEDIDO_CLIENTE BLOB SUB_TYPE 1
VLR_MIN_FATURAMENTO NUMERIC(13,2)
VLR_MIN_DESC_ATACADO NUMERIC(13,2)
VLR_MIN_DESC_MEN_ATACADO NUMERIC(13,2)
VLR_MAXIMO_CUPOM NUMERIC(13,2)
VLR_ALERTA_CUPOM NUMERIC(13,2)
QTDE_MAXIMA_ITEM_CUPOM NUMERIC(13,2)
COLUNA_PRECO_CLIENTE VARCHAR(35)
ENVIO_PED_TARVONDO_ASSINC VARCHAR(3)

USUARIO:
ID INTEGER NOT NULL IDENTITY PK
CODIGO_CADASTRO INTEGER
CODIGO_VENDEDOR INTEGER
EMAIL VARCHAR(250)
SENHA VARCHAR(250)
NOME_USUARIO VARCHAR(250)
LOGIN_SALVO VARCHAR(3)
TIPO_USUARIO VARCHAR(20)
CNPJ VARCHAR(18)
RAZAO_SOCIAL VARCHAR(60)
ACEITOU_TERMOS VARCHAR(3)
TOKEN BLOB SUB_TYPE 1
PERMITIRVENDAVAREJOTARVONDO VARCHAR(3) DEFAULT 'NAO'
NOME_VENDEDOR VARCHAR(60)
VALIDADO VARCHAR(3)
SENHA_CRIPT VARCHAR(3)
)");
    for (const auto &[nome, texto] : esperado)
        ExpectTabela(atual, nome, texto);

    // The old product row keeps its values and has nulls in the new columns; the next download
    // fetches every product again.
    EXPECT_TRUE(FSessao.Produtos);
    EXPECT_EQ(Col(DbPath(), "SELECT PRO_FAB || '|' || PRO_PVN || '|' || COALESCE(PRECOPROMOCAOFUTURO, 'null') || "
                            "'|' || COALESCE(PRO_ALIQUOTA_INTERNA, 'null') FROM PRO"),
              std::vector<QString>{S("F-100|12.5000|null|null")});
    // Similar pairs stored without STATUS are gone (which also lets PROCSI01 be created).
    EXPECT_EQ(Col(DbPath(), "SELECT COUNT(*) FROM PROCS"), std::vector<QString>{S("0")});
    // The outdated return requests were dropped with their lines; the new tables are empty.
    EXPECT_EQ(Col(DbPath(), "SELECT (SELECT COUNT(*) FROM CSD) + (SELECT COUNT(*) FROM CSDI) + "
                            "(SELECT COUNT(*) FROM CSDI_AUT) FROM RDB$DATABASE"),
              std::vector<QString>{S("0")});
    // The widened factory code keeps its text and now takes twenty characters.
    EXPECT_EQ(Col(DbPath(), "SELECT PED_FAB FROM PEDI"), std::vector<QString>{S("ABCDEFGHIJKLMNO")});
    Sql({"UPDATE PEDI SET PED_FAB = '12345678901234567890'"});
    // Saved passwords of before are marked plain; the upgrade's default of MSG_STATUS applies.
    EXPECT_EQ(Col(DbPath(), "SELECT SENHA_CRIPT FROM USUARIO ORDER BY ID"), (std::vector<QString>{S("NAO"), S("NAO")}));
    Sql({"INSERT INTO PED (PED_NUM) VALUES (2)"});
    EXPECT_EQ(Col(DbPath(), "SELECT '[' || MSG_STATUS || ']' FROM PED WHERE PED_NUM = 2"), std::vector<QString>{S("[]")});
    // The existing PAR got its row between the two groups of columns.
    EXPECT_EQ(Col(DbPath(), "SELECT ULT_ENV || '|' || PERC_DESC_AVISTA || '|' || MARKUP_CLIENTE || '|' || "
                            "COALESCE(ULT_ATU_ERRO, 'null') FROM PAR"),
              std::vector<QString>{S("0|0.00|0.00|null")});

    // The statements of the upgrade, in order, for the tables that have steps beyond creation.
    QStringList passos;
    for (const QString &c : contagem.Comandos)
        if (!c.startsWith(S("CREATE ")))
            passos << QString(c).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QStringList esperados{
        S("ALTER TABLE PRO ADD PRECO_LIQ_AVISTA NUMERIC(13,4);"),
        S("ALTER TABLE PRO ADD PRECO_LIQ_APRAZO NUMERIC(13,4);"),
        S("ALTER TABLE PRO ADD PRECO_PCT_LIQ_AVISTA NUMERIC(13,4);"),
        S("ALTER TABLE PRO ADD PRECO_PCT_LIQ_APRAZO NUMERIC(13,4);"),
        S("ALTER TABLE PRO ADD PRECOPROMOCAOFUTURO NUMERIC(13,4);"),
        S("ALTER TABLE PRO ADD PRO_FABCODIGO INTEGER;"),
        S("ALTER TABLE PRO ADD PRO_GRPSCODIGO INTEGER;"),
        S("ALTER TABLE PRO ADD PRO_GRPSDESCRICAO VARCHAR(50);"),
        S("ALTER TABLE PRO ADD PRO_ALIQUOTA_INTERNA NUMERIC(6,2);"),
        S("DELETE FROM PROCS"),
        S("ALTER TABLE PROCS ADD STATUS VARCHAR(08);"),
        S("ALTER TABLE TPPTARVONDOVAL ADD AplicarPara VARCHAR(13);"),
        S("ALTER TABLE PED ADD MSG_STATUS VARCHAR(5000) DEFAULT '';"),
        S("ALTER TABLE PED ADD PED_DATFIN TIMESTAMP;"),
        S("ALTER TABLE PED ADD TOTALPRODUTOS NUMERIC(13,4);"),
        S("ALTER TABLE PED ADD TOTALICMSST NUMERIC(13,4);"),
        S("ALTER TABLE PED ADD TOTALFRETE NUMERIC(13,4);"),
        S("ALTER TABLE PED ADD TOTALOPERACAO NUMERIC(13,4);"),
        S("ALTER TABLE PED ADD PROTOCOLOENVIO INTEGER;"),
        S("ALTER TABLE PED ADD DATA_ATUALIZACAO_STATUS VARCHAR(20);"),
        S("ALTER TABLE PEDI ADD PRECOPROMOCIONAL VARCHAR(1) DEFAULT 'N';"),
        S("ALTER TABLE PEDI ADD PRECOCUSTOMIZADO VARCHAR(1) DEFAULT 'N';"),
        S("ALTER TABLE PEDI ALTER COLUMN PED_FAB TYPE VARCHAR(20);"),
        S("ALTER TABLE PEDI ADD PED_DATINC TIMESTAMP;"),
        S("ALTER TABLE PEDI ADD QTDE_RESERVA_INTERNA NUMERIC(10,4);"),
        S("ALTER TABLE PEDI ADD QTDE_RESERVA_EXTERNA NUMERIC(10,4);"),
        S("ALTER TABLE PEDI ADD STATUS_ADICIONADO VARCHAR(07);"),
        S("DROP TABLE CSDI;"),  // CSDI_AUT did not exist: no attempt on it
        S("DROP TABLE CSD;"),
        S("ALTER TABLE PAR ADD PERC_DESC_AVISTA NUMERIC(6,2);"),
        S("ALTER TABLE PAR ADD PERC_DESC_PRAZO NUMERIC(6,2);"),
        S("ALTER TABLE PAR ADD MARKUP_CLIENTE NUMERIC(6,2);"),
        S("ALTER TABLE PAR ADD PERC_DESC_AVISTA_VAREJO NUMERIC(6,2);"),
        S("ALTER TABLE PAR ADD PERC_DESC_PRAZO_VAREJO NUMERIC(6,2);"),
        S("ALTER TABLE PAR ADD DIF_MAX_PERC_PER NUMERIC(6,2);"),
        S("ALTER TABLE PAR ADD ULT_ACESSO TIMESTAMP;"),
        S("ALTER TABLE PAR ADD MOSTRAR_PRECO_ABA_PRODUTO VARCHAR(6);"),
        S("ALTER TABLE PAR ADD PRIMEIRO_ENVIO_PED_CLIENTE TIMESTAMP;"),
        S("ALTER TABLE PAR ADD MSG_CLIENTE_PRECO_FORA_ESTADO BLOB SUB_TYPE 1;"),
        S("ALTER TABLE PAR ADD MSG_SOBRE_FRETE_CLIENTE BLOB SUB_TYPE 1;"),
        S("ALTER TABLE PAR ADD MSG_REQUISITOS_SISTEMA BLOB SUB_TYPE 1;"),
        S("ALTER TABLE PAR ADD SALDO_PRODUTO_HABILITAR_RESERVA INTEGER;"),
        S("ALTER TABLE PAR ADD LIBERAR_GARANTIA_CLIENTE VARCHAR(03);"),
        S("ALTER TABLE PAR ADD LIBERAR_DEVOLUCAO_CLIENTE VARCHAR(03);"),
        S("ALTER TABLE PAR ADD LIBERAR_GARANTIA_REPRESENTANTE VARCHAR(03);"),
        S("ALTER TABLE PAR ADD LIBERAR_DEVOLUCAO_REPRESENTANTE VARCHAR(03);"),
        S("ALTER TABLE PAR ADD DESATIVAR_CONSULTA_ONLINE VARCHAR(03);"),
        S("INSERT INTO PAR (ULT_ENV, PERC_DESC_AVISTA, PERC_DESC_PRAZO, PERC_DESC_AVISTA_VAREJO, "
          "PERC_DESC_PRAZO_VAREJO, MARKUP_CLIENTE) VALUES (:ult_env, :perc_desc_avista, :perc_desc_prazo, "
          ":perc_desc_avista_varejo, :perc_desc_prazo_varejo, :markup_cliente);"),
        S("ALTER TABLE PAR ADD ULT_ATU_ERRO VARCHAR(3);"),
        S("ALTER TABLE PAR ADD MSGORCAMENTO BLOB SUB_TYPE 1;"),
        S("ALTER TABLE PAR ADD MSG_PRIMEIRO_PEDIDO_CLIENTE BLOB SUB_TYPE 1;"),
        S("ALTER TABLE PAR ADD VLR_MIN_FATURAMENTO NUMERIC(13,2);"),
        S("ALTER TABLE PAR ADD VLR_MIN_DESC_ATACADO NUMERIC(13,2);"),
        S("ALTER TABLE PAR ADD VLR_MIN_DESC_MEN_ATACADO NUMERIC(13,2);"),
        S("ALTER TABLE PAR ADD VLR_MAXIMO_CUPOM NUMERIC(13,2);"),
        S("ALTER TABLE PAR ADD VLR_ALERTA_CUPOM NUMERIC(13,2);"),
        S("ALTER TABLE PAR ADD QTDE_MAXIMA_ITEM_CUPOM NUMERIC(13,2);"),
        S("ALTER TABLE PAR ADD COLUNA_PRECO_CLIENTE VARCHAR(35);"),
        S("ALTER TABLE PAR ADD ENVIO_PED_TARVONDO_ASSINC VARCHAR(3);"),
        S("ALTER TABLE USUARIO ADD PERMITIRVENDAVAREJOTARVONDO VARCHAR(03) DEFAULT 'NAO';"),
        S("ALTER TABLE USUARIO ADD NOME_VENDEDOR VARCHAR(60);"),
        S("ALTER TABLE USUARIO ADD VALIDADO VARCHAR(3);"),
        S("ALTER TABLE USUARIO ADD SENHA_CRIPT VARCHAR(3);"),
        S("UPDATE USUARIO SET SENHA_CRIPT = 'NAO';"),
    };
    EXPECT_EQ(passos, esperados);
}

// A run that fails at step 13 leaves EMP to PED current and the rest untouched; once the cause is
// gone the next run finishes the job.
TEST_F(BancoDeDadosTest, RunFailingAtTheOrderLinesResumesNextTime)
{
    // A PED_FAB longer than twenty characters cannot be brought to VARCHAR(20).
    Sql({"CREATE TABLE PEDI (CONTROLE INTEGER generated by default as identity primary key, PEDCONTROLE INTEGER, "
         "PED_NUM INTEGER, PED_DAT DATE, PROCODIGO INTEGER, PED_FAB VARCHAR(30), PED_QTD NUMERIC(10,4), "
         "PED_PVN NUMERIC(13,4), PED_PDI NUMERIC(13,4), PED_ACS VARCHAR(01), QTDE_ATENDIDA NUMERIC(10,4))"});
    EXPECT_THROW(Verificar(), EDBEngineException);

    const auto atual = EsquemaCatalogo::Tabelas(DbPath());
    QStringList presentes;
    for (const auto &[nome, texto] : atual)
        presentes << nome;
    presentes.sort();
    QStringList esperadas{S("EMP"), S("PRO"), S("ESTOQUESALDO"), S("PROCO"), S("PROCS"), S("PROPART"), S("CLI"),
                          S("CFGREL"), S("TPP"), S("TPPTARVONDOVAL"), S("TPPTARVONDO"), S("PED"), S("PEDI")};
    esperadas.sort();
    EXPECT_EQ(presentes, esperadas);
    EXPECT_EQ(EsquemaCatalogo::Indices(DbPath()), QString());
    // The two late columns before the type change were added and stay.
    EXPECT_TRUE(atual.at(S("PEDI")).endsWith(S("PRECOPROMOCIONAL VARCHAR(1) DEFAULT 'N'\n"
                                                "PRECOCUSTOMIZADO VARCHAR(1) DEFAULT 'N'\n")));

    // Someone rebuilds the column short; the next start completes everything.
    Sql({"ALTER TABLE PEDI DROP PED_FAB", "ALTER TABLE PEDI ADD PED_FAB VARCHAR(15)"});
    Verificar();
    ExpectCatalogoNovo(DbPath(), {S("PEDI")});
    EXPECT_EQ(EsquemaCatalogo::TipoCampo(DbPath(), S("PEDI"), S("PED_FAB")), S("VARCHAR(20)"));
}

// A check told to stop (the program's end asked for) stops before its next catalogue read or
// statement, whatever it was doing, and leaves the file whole: the next check finishes the job.
TEST_F(BancoDeDadosTest, AnInterruptedCheckStopsAtItsNextStepAndTheNextOneFinishes)
{
    struct Caso {
        const char *Nome;
        const char *Ate;  // the check goes on until a status begins so, then is told to stop
    };
    // A new file: the tables first, each created after its test, then the indexes.
    const Caso casos[] = {
        {"at the first table test", "Verificando tabela EMP"},
        {"at the indexes", "Verificando índice"},
    };
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString arquivo = TempFile(QStringLiteral("interrompido%1.fdb").arg(++volta));
        {
            const auto banco = NovoBanco(arquivo);
            const auto contador = std::make_shared<TQueryEngineContador>(TQueryEngine::New(banco.get()));
            TBancoDeDados builder(contador, FSessao);
            bool parar = false;
            qsizetype leituras = -1, comandos = -1;  // made when told
            builder.DefineStatus([&](const QString &t) {
                if (parar || !t.startsWith(QString::fromUtf8(c.Ate))) return;
                parar = true;
                leituras = contador->Leituras.size();
                comandos = contador->Comandos.size();
            });
            builder.DefineInterrupcao([&] { return parar; });
            EXPECT_THROW(builder.VerficarBancoDeDados(), EVerificacaoInterrompida);
            ASSERT_TRUE(parar);
            // Nothing ran after it was told, nor in a check begun afterwards.
            EXPECT_EQ(contador->Leituras.size(), leituras) << contador->Leituras.join(u'\n').toStdString();
            EXPECT_EQ(contador->Comandos.size(), comandos) << contador->Comandos.join(u'\n').toStdString();
            EXPECT_THROW(builder.VerficarBancoDeDados(), EVerificacaoInterrompida);
            EXPECT_EQ(contador->Leituras.size() + contador->Comandos.size(), leituras + comandos);
            EXPECT_EQ(contador->Comandos.isEmpty(), volta == 1);
        }
        // Whole: it opens, and the next check brings it to the current layout.
        const auto banco = NovoBanco(arquivo);
        TBancoDeDados(banco.get(), FSessao).VerficarBancoDeDados();
        banco->Disconnect();
        ExpectCatalogoNovo(arquivo);
    });
}

// A file that cannot be opened fails at the first catalogue read with the engine's own error.
TEST_F(BancoDeDadosTest, MissingFileFailsAtTheFirstCatalogueRead)
{
    IDbEngineConfigPtr config = TDBConfigMemory::New();
    const QString ausente = TempFile(S("ausente.dat"));
    config->Driver(TDBDriver::FirebirdEmbedded).Database(ausente).User(S("sysdba")).CharSet(S("WIN1252"));
    const auto banco = TDBEngineFactory::Create(config);  // open mode "Open": no file is made
    const auto contador = std::make_shared<TQueryEngineContador>(TQueryEngine::New(banco.get()));
    TBancoDeDados builder(contador, FSessao);
    EXPECT_THROW(builder.VerficarBancoDeDados(), Fb::EFbError);
    EXPECT_EQ(contador->Leituras.size(), 1);
    EXPECT_EQ(contador->Comandos, QStringList());
    EXPECT_FALSE(QFile::exists(ausente));
}

// A unique index over duplicate rows fails the start at every run until the duplicates are gone;
// the indexes before it stay created.
TEST_F(BancoDeDadosTest, DuplicateKeysStopTheIndexStepUntilRemoved)
{
    Verificar();
    Sql({"DROP INDEX USUARIOI01", "DROP INDEX PEDII01", "DROP INDEX PROI01",
         "INSERT INTO USUARIO (EMAIL) VALUES ('a@b')", "INSERT INTO USUARIO (EMAIL) VALUES ('a@b')"});
    EXPECT_THROW(Verificar(), EDBEngineException);
    EXPECT_THROW(Verificar(), EDBEngineException);
    const QString indices = EsquemaCatalogo::Indices(DbPath());
    EXPECT_FALSE(indices.contains(S("USUARIOI01")));
    EXPECT_FALSE(indices.contains(S("PEDII01")));  // comes after the failing one
    EXPECT_FALSE(indices.contains(S("PROI01")));

    Sql({"DELETE FROM USUARIO WHERE ID = (SELECT MAX(ID) FROM USUARIO)"});
    Verificar();
    ExpectCatalogoNovo(DbPath());
}

// The suite's template of the local file: built once per run into the folder TV_LOCAL_MODELO names
// (the CTest fixture of the sales programs, which copy it) with the whole current schema.
TEST(ModeloLocalDaSuite, IsBuiltWithEveryTableAndIndex)
{
    QTemporaryDir propria;
    QString pasta = qEnvironmentVariable("TV_LOCAL_MODELO");
    if (pasta.isEmpty()) pasta = propria.path();
    const QString arquivo = TestSupport::ConstroiModeloBancoLocal(pasta);
    ExpectCatalogoNovo(arquivo);
    EXPECT_TRUE(QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("PRONTO"))));
}

// Run by the test below as a program of its own: builds its own template (none of the suite's), says
// where, and waits to be killed.
TEST(ModeloLocalProprio, HeldUntilKilled)
{
    if (qgetenv("TV_MODELO_LOCAL_PRESO") != "1") GTEST_SKIP() << "run by ModeloLocalProprio.GoesWithAProgramThatIsKilled";
    const QByteArray linha = "modelo=" + QFile::encodeName(TestSupport::ModeloBancoLocal()) + "\n";
    if (::write(1, linha.constData(), size_t(linha.size())) != linha.size()) return;
    for (;;) ::pause();
}

// A program run without the suite's template builds its own in a folder of its own, which goes with it
// however it ends: killed with every process below it, as CTest ends a test at its time limit, too.
TEST(ModeloLocalProprio, GoesWithAProgramThatIsKilled)
{
    // Qt's folder of the user's session, which lasts beyond a program, elsewhere, as a desktop gives it.
    QTemporaryDir pasta, sessao;
    ASSERT_TRUE(pasta.isValid() && sessao.isValid());
    TesteProcessos::TEsteProgramaDeNovo programa("ModeloLocalProprio.HeldUntilKilled",
                                                 {"TV_MODELO_LOCAL_PRESO=1", "TV_LOCAL_MODELO=", "TMPDIR=" + QFile::encodeName(pasta.path()),
                                                  "XDG_RUNTIME_DIR=" + QFile::encodeName(sessao.path())});
    ASSERT_GT(programa.Pid, 0);
    const auto dito = [](const QByteArray &d) {
        const qsizetype em = d.indexOf("modelo=");
        return em >= 0 && d.indexOf('\n', em) > em;
    };
    ASSERT_TRUE(programa.LeAte(dito, 300000)) << programa.Dito.toStdString();
    const qsizetype em = programa.Dito.indexOf("modelo=") + 7;
    const QString modelo = QFile::decodeName(programa.Dito.mid(em, programa.Dito.indexOf('\n', em) - em));
    ASSERT_TRUE(modelo.startsWith(pasta.path() + QStringLiteral("/tv-local-modelo-"))) << modelo.toStdString();
    ASSERT_TRUE(QFileInfo::exists(modelo)) << modelo.toStdString();

    TesteProcessos::TerminaComoCTest(programa.Pid);
    ASSERT_TRUE(programa.LeAteOFim(300000)) << "its output never ended";
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList())
        << "left by the program (its home, its template's folder)";
}

// The template is rebuilt while other programs copy it when a second CTest run in the same tree
// runs its fixture: a copy taken while the new one is being built is whole, and nothing is left aside.
TEST(ModeloLocalTroca, ACopyTakenWhileTheTemplateIsRebuiltIsWhole)
{
    QTemporaryDir pasta, copias;
    const QString arquivo = TestSupport::ConstroiModeloBancoLocal(pasta.path());
    bool copiado = false;
    TestSupport::ConstroiModeloBancoLocal(pasta.path(), [&] {
        ASSERT_TRUE(QFileInfo::exists(QDir(pasta.path()).filePath(QStringLiteral("PRONTO"))));
        const QString copia = copias.filePath(QStringLiteral("tarvondo.dat"));
        ASSERT_TRUE(QFile::copy(arquivo, copia));
        ExpectCatalogoNovo(copia);
        copiado = true;
    });
    EXPECT_TRUE(copiado);
    ExpectCatalogoNovo(arquivo);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral("modelo.dat"), QStringLiteral("PRONTO")}));
}
