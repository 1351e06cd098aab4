/*
 * Gives each test of the class a main and a log ERP database, made on the first SetUp that
 * succeeds and reused by the later ones in the process. The plain main tables come from CREATE
 * TABLE text derived from the schema data, while the log tables and SEQ go through the updater's
 * own classes. SetUp then writes the configuration, makes the data modules, fills the global
 * variables and empties the tables, in that order, because the emptying already runs through the
 * modules' connections. The SQL helpers reach either database by its file name.
 */
#include "MailErpFixture.h"

#include "ErpSchema.Data.h"
#include "ErpSchema.Db.h"
#include "Fb.Connection.h"
#include "U_ARQUIVOS.Objetos.h"
#include "UComandoSQL.h"
#include "uModulosDados.h"
#include "u_DmLog.h"

using namespace ErpSchema;

namespace {

const QString Erp = QStringLiteral("ERP.FDB");
const QString ErpImg = QStringLiteral("ERPIMG.FDB");
const QString ErpLog = QStringLiteral("ERPLOG.FDB");

// The schema list may name a table more than once. The scan has no early exit, so the last entry
// with exactly this name wins. The result refers into the list itself, and a name that is not
// there raises.
const TTabela &UltimaVisita(const QString &nome)
{
    const TTabela *t = nullptr;
    for (const auto &v : ErpTabelas())
        if (v.Nome == nome) t = &v;
    if (!t) throw Exception(QStringLiteral("tabela desconhecida ") + nome);
    return *t;
}

// The table as its last visit creates it, with the columns later visits add.
QString CriaTabela(const QString &nome)
{
    const TTabela *t = &UltimaVisita(nome);
    QStringList colunas, nomes;
    for (const auto &c : t->Colunas) {
        colunas << c.Nome + QLatin1Char(' ') + c.Tipo;
        nomes << NomeCatalogo(c.Nome);
    }
    // Adds the columns that exist only as a later "add" check. Both loops compare names through
    // NomeCatalogo, and each added name is remembered, so a column comes out once: columns A and B
    // with checks adding B and C give A, B, C.
    for (const auto &v : t->Verificacoes)
        if (v.Tipo == TTipoVerificacao::Adiciona && !nomes.contains(NomeCatalogo(v.Coluna))) {
            colunas << v.Coluna + QLatin1Char(' ') + v.TipoTexto;
            nomes << NomeCatalogo(v.Coluna);
        }
    // The two-argument form of arg() fills both places in one pass, so a percent sign inside a
    // column type is not taken for a placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(nome, colunas.join(QStringLiteral(", ")));
}

// The log database's tables built by the updater itself, as the program's first start builds them:
// its table step, then its primary key (CONTROLE, EMPCODIGO) with the generator and trigger that
// number it. Its key step also keys SEQ of the main database, which is made the same way.
void CriaTabelasDoAtualizador(const QString &principal, const QString &log, const QString &senha)
{
    TErpBancoFb banco({principal, QString(), log}, [senha](const QString &nome) {
        Fb::TFbConnectOptions o;
        o.Database = nome;
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = senha;
        return std::make_unique<Fb::TFbConnection>(o);
    });
    TF_ARQUIVOS arquivos(banco);
    arquivos.DefineCodigoEmpresa(QStringLiteral("1"));
    const QStringList tabelas = {QStringLiteral("LOG"), QStringLiteral("CORREIO")};
    // SEQ is made here although the key loop below does not list it: the key step also keys SEQ,
    // so the table has to exist by then.
    for (const QString &t : tabelas + QStringList{QStringLiteral("SEQ")}) arquivos.VerificaTabela(UltimaVisita(t));
    TVerificaObjetos objetos(arquivos, banco);
    objetos.DefineCodigoEmpresa(QStringLiteral("1"));
    for (const QString &t : tabelas) objetos.VERIFICA_CHAVES_PRIMARIAS(log, t);
    banco.Fecha();
}

// Pronto turns true only after the last step of the creation, so a setup that broke off halfway is
// started again in a new folder by the next test.
struct TErpCompartilhado {
    std::unique_ptr<QTemporaryDir> Pasta;
    bool Pronto = false;
};

TErpCompartilhado &Compartilhado()
{
    static TErpCompartilhado c;
    return c;
}

// SetUp both creates and empties the tables of this list. SEQ is not in it, so its rows stay from
// one test to the next.
const QStringList TabelasPrincipal = {QStringLiteral("USR"), QStringLiteral("GRU"), QStringLiteral("PRM"),
                                      QStringLiteral("AUT"), QStringLiteral("AUTP"), QStringLiteral("AUTE")};

}  // namespace

// Valid only once SetUp has made the folder, since the pointer is null before that. The closing
// slash lets callers append a file name directly.
QString MailErpTest::PastaErp() const { return Compartilhado().Pasta->path() + QLatin1Char('/'); }

void MailErpTest::SetUp()
{
    MailDbTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // checked before going on.
    if (HasFatalFailure()) return;
    TErpCompartilhado &c = Compartilhado();
    if (!c.Pronto) {
        c.Pasta = PastaNoServidor(QStringLiteral("erp-XXXXXX"));
        ASSERT_TRUE(c.Pasta->isValid());
        // The pictures database is never reached by these tests.
        for (const QString &b : {Erp, ErpLog})
            TestFb::CreateDatabase(Servidor->Connection(PastaErp() + b), Servidor->Password);
        std::vector<QString> principal;
        for (const QString &t : TabelasPrincipal) principal.push_back(CriaTabela(t));
        TestFb::Exec(Servidor->Connection(PastaErp() + Erp), principal, Servidor->Password);
        CriaTabelasDoAtualizador(Servidor->Connection(PastaErp() + Erp), Servidor->Connection(PastaErp() + ErpLog),
                                 Servidor->Password);
        std::vector<QString> log;
        // The exception comes before the trigger, whose body refers to it.
        log.push_back(QStringLiteral("CREATE EXCEPTION E_CORREIO_FALHA 'Falha simulada no correio'"));
        log.push_back(QStringLiteral("CREATE TRIGGER CORREIO_FALHA FOR CORREIO ACTIVE BEFORE INSERT POSITION 1 AS BEGIN "
                                     "IF (NEW.PARAUSRNOME = '%1') THEN EXCEPTION E_CORREIO_FALHA; END")
                          .arg(UsuarioFalha()));
        TestFb::Exec(Servidor->Connection(PastaErp() + ErpLog), log, Servidor->Password);
        c.Pronto = true;
    }
    // The modules read the main database's name and place from CONFIG.INI when they are made.
    Modulos.reset();
    EscreveConfigServidor(Erp, Proxy->Port(), PastaErp(), QStringLiteral("T01"));
    Modulos = std::make_unique<TModulosDados>();
    ConfiguraGlobais();
    TVariaveis &v = Variaveis();
    v.BancoDados = Erp;
    v.BancoImagens = ErpImg;
    v.BancoLog = ErpLog;
    v.CaminhoBanco = QStringLiteral("127.0.0.1/%1:%2").arg(Proxy->Port()).arg(PastaErp());
    v.CodigoEmpresa = QStringLiteral("1");
    v.NomeUsuario = QStringLiteral("ANA");
    v.GrupoUsuario = QStringLiteral("G1");
    std::vector<QString> limpa;
    for (const QString &t : TabelasPrincipal) limpa.push_back(QStringLiteral("DELETE FROM ") + t);
    Principal(limpa);
    Log({QStringLiteral("DELETE FROM LOG"), QStringLiteral("DELETE FROM CORREIO")});
}

// On the layer's attachment: much cheaper than a new attachment per statement.
void MailErpTest::Principal(const std::vector<QString> &sql) const { Executa(Erp, sql); }

void MailErpTest::Log(const std::vector<QString> &sql) const { Executa(ErpLog, sql); }

std::vector<QString> MailErpTest::ColunaLog(const QString &sql) const { return Coluna1(ErpLog, sql); }

std::vector<QString> MailErpTest::ColunaPrincipal(const QString &sql) const { return Coluna1(Erp, sql); }

// Each string is a command of its own, run in order; one that raises leaves the rest unrun.
void MailErpTest::Executa(const QString &banco, const std::vector<QString> &sql) const
{
    for (const QString &s : sql)
        TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(banco))->Add(s).Exec();
}

std::vector<QString> MailErpTest::Coluna1(const QString &banco, const QString &sql) const
{
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(banco));
    cmd->Add(sql).Open(true);
    std::vector<QString> r;
    // The data set belongs to the command, so cmd must live until the loop ends. A select without
    // rows gives an empty vector.
    TDataSet &ds = *cmd->DataSet();
    for (ds.First(); !ds.Eof(); ds.Next())
        r.push_back(ds.Fields(0).IsNull() ? QStringLiteral("<null>") : ds.Fields(0).AsString());
    return r;
}
