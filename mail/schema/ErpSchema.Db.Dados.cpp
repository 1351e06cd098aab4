/*
 * Runs the updater's statements through the program's own data modules and collects the table keys
 * those modules must know. Constructing the access object registers the keys, before any statement
 * can run through it. AbreQuery and Executa pass their SQL through the shared SQL text, so that
 * text must be filled right before the call that runs it. Pesquisa uses a command object of its
 * own, and Conexao hands out the attachment itself.
 */
#include "ErpSchema.Db.Dados.h"

#include "Rtl.Exception.h"
#include "UComandoSQL.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "u_DmLog.h"
#include "uVariaveis.h"
#include <QSet>

namespace ErpSchema {

namespace {

TdmBase &Base() {
    if (!dmBase()) throw Exception(QStringLiteral("O módulo de dados dmBase não foi criado."));
    return *dmBase();
}

// Finds the module an executor names. An unknown name and a module not yet created give different
// messages.
TdmBase &Modulo(const QString &nome) {
    TdmBase *m = nullptr;
    if (nome == QLatin1String("F_DM")) m = F_DM();
    else if (nome == QLatin1String("dmBase")) m = dmBase();
    else if (nome == QLatin1String("dmLog")) m = dmLog();
    else throw Exception(QStringLiteral("Módulo de dados desconhecido: ") + nome);
    if (!m) throw Exception(QStringLiteral("O módulo de dados ") + nome + QStringLiteral(" não foi criado."));
    return *m;
}

// The statement becomes the shared SQL text, line by line.
void PoeNoComando(const QString &sql) {
    // Cleared first, because the lines are then added one by one to a text shared with other
    // statements.
    LimpaComandoSQL();
    for (const QString &linha : sql.split(QStringLiteral("\r\n"))) AdicionaComandoSQL(linha);
}

}  // namespace

// The list keeps the order of first use and the set rejects repeats, so a table visited twice
// appears once. Names of query executors are left out; they are not table keys.
QStringList TabelasErp() {
    QStringList r;
    QSet<QString> vistas;
    auto junta = [&](const QString &t) {
        if (!t.isEmpty() && !vistas.contains(t)) {
            vistas.insert(t);
            r.append(t);
        }
    };
    for (const TTabela &t : ErpTabelas()) {
        junta(t.Nome);
        if (t.Criacao.Tabela) junta(t.Criacao.Nome);
        if (t.Alteracao.Tabela) junta(t.Alteracao.Nome);
        for (const TVerificacao &v : t.Verificacoes)
            if (v.Executor && v.Executor->Tabela) junta(v.Executor->Nome);
    }
    return r;
}

void RegistraTabelasErp() {
    static const QStringList tabelas = TabelasErp();
    RegistraTabelasExecutor(tabelas);
}

TErpBancoDados::TErpBancoDados() { RegistraTabelasErp(); }

// Reads the session globals on each call, so the name follows them when they change.
QString TErpBancoDados::NomeBanco(TBanco banco) const {
    const TVariaveis &v = Variaveis();
    switch (banco) {
    case TBanco::Imagens: return v.BancoImagens;
    case TBanco::Log: return v.BancoLog;
    case TBanco::Principal: break;
    }
    return v.BancoDados;
}

Fb::TFbResult TErpBancoDados::AbreQuery(const QString &banco, const QString &sql) {
    // Fetched before the shared text is touched: without dmBase this throws and leaves that text
    // as it was.
    TdmBase &dm = Base();
    PoeNoComando(sql);
    return dm.AbreQueryLinhas(dm.TMP(), banco);
}

Fb::TFbResult TErpBancoDados::Pesquisa(const QString &banco, const QString &sql) {
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Base().GetConnection(banco));
    cmd->Add(sql).Open(true);
    // The rows are taken before Close; a command without a data set gives an empty result.
    Fb::TFbResult r = cmd->DataSet() ? LinhasDoDataSet(*cmd->DataSet()) : Fb::TFbResult{};
    cmd->Close();
    return r;
}

void TErpBancoDados::Executa(const QString &banco, const TExecutor &executor, const QString &sql) {
    // Neither path below receives the SQL as an argument; both depend on this call.
    PoeNoComando(sql);
    if (executor.Tabela) {
        ExecutaSQLTabela(executor.Nome, banco);
        return;
    }
    TdmBase &m = Modulo(executor.Modulo);
    m.ExecQuery(m.Query(executor.Nome), banco, true);
}

void TErpBancoDados::GravaLogSQL(const QString &texto) {
    if (!texto.isEmpty()) ::GravaLogSQL(texto);  // an empty text would log the shared SQL text
}

Fb::TFbConnection &TErpBancoDados::Conexao(const QString &banco) {
    TSQLConnection *c = Base().GetConnection(banco);
    if (!c) throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    // Opened before the attachment is taken from it. The caller gets a reference and does not own
    // the connection.
    c->Open();
    return c->Fb();
}

}  // namespace ErpSchema
