/*
 * Checks how the data modules hand out Firebird connections, run transactions on them and bind
 * their data sets. Connections and transactions are kept by exact database name and shared by the
 * modules, with a blank name standing for the main database. Statements go through a shared text
 * buffer: LimpaComandoSQL empties it, AdicionaComandoSQL fills it, then ExecQuery or AbreSQLTabela
 * runs it, so the buffer is cleared before new text is added. Tests that connect call
 * ConfiguraGlobais first and then change single settings. Servicos supplies queued answers to
 * questions and records the messages, while Proxy counts the links to the server.
 */
#include "MailDataFixture.h"
#include "uDmBase.h"
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QString Msg(const Exception &e) { return e.Message(); }
}  // namespace

using Conexoes = MailDbTest;

TEST_F(Conexoes, OneConnectionPerExactNameThroughTheServer)
{
    ConfiguraGlobais();
    TSQLConnection *a = dmBase()->GetConnection(QString());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->Connected());
    // An empty name and the main file's name lead to the same entry, so the pointers are equal.
    EXPECT_EQ(a, dmBase()->GetConnection(QStringLiteral("DADOS.FDB")));
    // Asked through another module, the answer is still the same object: the modules share one
    // register of connections.
    EXPECT_EQ(a, F_DM()->GetConnection(QStringLiteral("   ")));  // blank: the main database
    EXPECT_EQ(a->TextoConexao(), QStringLiteral("127.0.0.1/%1:%2DADOS.FDB").arg(Proxy->Port()).arg(CaminhoDados()));
    // The two further GetConnection calls above add no link, because the connection found is
    // already open.
    EXPECT_EQ(Proxy->LinksAccepted(), 2) << "the reachability test, then the attachment through the server";

    // Letter case makes another name: another entry and another connection (left unconnected
    // here: the file system of the server tells the two names apart too).
    Variaveis().ServidorBanco.clear();
    TSQLConnection *b = dmBase()->GetConnection(QStringLiteral("dados.fdb"));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The names are listed as given, in the order they were first asked for.
    EXPECT_EQ(TConexoes::GetInstance().Nomes(), (QStringList{QStringLiteral("DADOS.FDB"), QStringLiteral("dados.fdb")}));
}

TEST_F(Conexoes, SettingsOfANewConnectionHoldNoPassword)
{
    ConfiguraGlobais();
    // Fills in the settings without connecting, so they can be inspected without a login.
    TSQLConnection *c = dmBase()->NovaConexao(QStringLiteral("DADOS.FDB"));
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(c->DriverName, QStringLiteral("Firebird"));
    EXPECT_TRUE(c->KeepConnection);
    EXPECT_FALSE(c->LoginPrompt);
    // The whole list is compared in order: adding, moving or renaming a setting breaks this check.
    // The user name is in it, the password is not.
    EXPECT_EQ(c->Params(), (QStringList{QStringLiteral("Database=") + Variaveis().CaminhoBanco + QStringLiteral("DADOS.FDB"),
                                        QStringLiteral("Rolename=Rolename"), QStringLiteral("User_name=SYSDBA"),
                                        QStringLiteral("SQLDialect=3"), QStringLiteral("ServerCharSet=WIN1252"),
                                        QStringLiteral("Isolationlevel=ReadCommitted")}));
    EXPECT_FALSE(c->Params().join(QLatin1Char('\n')).contains(Servidor->Password));
}

// The built-in administrator password is a setting with the same default; the one in the
// settings is the one used, and it shows in no message or log.
TEST_F(Conexoes, AdministratorPasswordIsASetting)
{
    EXPECT_EQ(TAjustesBanco{}.SenhaAdministrador, QStringLiteral("plumtiger"));
    WriteFile(QStringLiteral("Ostravelkin.ini"), "[Banco]\r\nSenhaAdministrador=outra-senha\r\nTempoLimiteServidor=1500\r\n");
    CarregaAjustesBanco(TempFile(QStringLiteral("Ostravelkin.ini")));
    EXPECT_EQ(AjustesBanco().SenhaAdministrador, QStringLiteral("outra-senha"));
    // The setting is in milliseconds and is taken over as written, 1500 for 1500.
    EXPECT_EQ(AjustesBanco().TempoLimiteServidorMs, 1500);

    ConfiguraGlobais();
    try {
        dmBase()->GetConnection(QString());
        FAIL() << "connected with a wrong password";
    } catch (const Fb::EFbError &e) {
        // A refused login is raised straight to the caller, with its kind, and is not treated as
        // an unreachable server.
        EXPECT_EQ(e.Kind(), Fb::TFbErrorKind::BadLogin);
        EXPECT_FALSE(e.Message().contains(QStringLiteral("outra-senha")));
    }
    // The password is read when connecting, so correcting the setting is enough for the next
    // GetConnection to succeed.
    AjustesBanco().SenhaAdministrador = Servidor->Password;
    EXPECT_TRUE(dmBase()->GetConnection(QString())->Connected());
    Variaveis().GravaLog = QStringLiteral("SIM");
    QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
    LimpaComandoSQL();
    // Misspelled on purpose: a failing statement makes the program write its error text while
    // logging is on.
    AdicionaComandoSQL(QStringLiteral("SELEC 1 FROM RDB$DATABASE"));
    EXPECT_THROW(dmBase()->ExecQuery(F_DM()->TMP(), QString(), true), EErroBanco);
    for (const QString &f : QDir(TempPath()).entryList(QDir::Files) + QDir(TempPath() + QStringLiteral("/SRV/LOG")).entryList(QDir::Files)) {
        // The list mixes names from two folders without telling which is which, so each name is
        // read in both and the bytes are joined.
        const QByteArray bytes = ReadFile(f) + ReadFile(QStringLiteral("SRV/LOG/") + f);
        EXPECT_FALSE(bytes.contains(Servidor->Password.toUtf8())) << f.toStdString();
    }
}

// The password scrambler's key was built into the program: a setting now, with the same default,
// handed to the session record, and written to no log.
TEST_F(Conexoes, ScramblerKeyIsASetting)
{
    EXPECT_EQ(TAjustesBanco{}.ChaveSenha, QStringLiteral("Vq&&n4ubG71K96"));
    // Limpa resets the session record, which then takes its key from the current settings.
    Variaveis().Limpa();
    EXPECT_EQ(Variaveis().ChaveSenha, QStringLiteral("Vq&&n4ubG71K96"));

    WriteFile(QStringLiteral("Ostravelkin.ini"), "[Banco]\r\nChaveSenha=Outra&Chave42\r\n");
    CarregaAjustesBanco(TempFile(QStringLiteral("Ostravelkin.ini")));
    EXPECT_EQ(AjustesBanco().ChaveSenha, QStringLiteral("Outra&Chave42"));
    // Loading the settings also changes the session already running; no Limpa is needed in
    // between.
    EXPECT_EQ(Variaveis().ChaveSenha, QStringLiteral("Outra&Chave42"));
    EXPECT_EQ(AjustesBanco().SenhaAdministrador, Servidor->Password) << "a key missing from the file keeps its value";
    Variaveis().Limpa();
    EXPECT_EQ(Variaveis().ChaveSenha, QStringLiteral("Outra&Chave42")) << "a new session takes the setting";

    ConfiguraGlobais();
    Variaveis().GravaLog = QStringLiteral("SIM");
    QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
    LimpaComandoSQL();
    // One statement that works and one that fails, so that both the SQL log and the error log have
    // content to search.
    AdicionaComandoSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELEC 1 FROM RDB$DATABASE"));
    EXPECT_THROW(dmBase()->ExecQuery(F_DM()->TMP(), QString(), true), EErroBanco);
    const QStringList logs = QDir(TempPath() + QStringLiteral("/SRV/LOG")).entryList(QDir::Files);
    ASSERT_FALSE(logs.isEmpty());
    QStringList arquivos = QDir(TempPath()).entryList(QDir::Files) + logs;
    arquivos.removeAll(QStringLiteral("Ostravelkin.ini"));  // the settings file itself
    // Guards the loop below, which would pass without checking anything if the logs had not been
    // written.
    ASSERT_GE(arquivos.size(), 3);  // CONFIG.INI, the error log, the SQL log
    for (const QString &f : arquivos) {
        const QByteArray bytes = ReadFile(f) + ReadFile(QStringLiteral("SRV/LOG/") + f);
        EXPECT_FALSE(bytes.contains("Outra&Chave42")) << f.toStdString();
    }
}

TEST_F(Conexoes, WithoutLocationThereIsNoConnection)
{
    ConfiguraGlobais();
    // A location made of blanks counts as none.
    Variaveis().CaminhoBanco = QStringLiteral("   ");
    // GetConnection reports the missing location with null, so its callers must check.
    // IniciaTransacao does, and turns it into the exception below.
    EXPECT_EQ(dmBase()->GetConnection(QString()), nullptr);
    try {
        dmBase()->IniciaTransacao(QString(), 0);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(Msg(e), QStringLiteral("Sem conexão com o banco de dados."));
    }
}

TEST_F(Conexoes, WithoutServerTheConnectionIsHandedOutUnconnected)
{
    ConfiguraGlobais();
    Variaveis().ServidorBanco.clear();
    TSQLConnection *c = dmBase()->GetConnection(QString());
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->Connected());
    // With no server name the reachability test is left out too, hence not a single link.
    EXPECT_EQ(Proxy->LinksAccepted(), 0);
    // A data set that opens connects it.
    TSQLQuery &q = F_DM()->TMP();
    // The query gets an unconnected connection; Open is the step that connects it.
    q.SetSQLConnection(c);
    q.SetText(QStringLiteral("SELECT 1 AS UM FROM RDB$DATABASE"));
    q.Open();
    EXPECT_TRUE(c->Connected());
    EXPECT_EQ(q.FieldByName(QStringLiteral("UM")).AsInteger(), 1);
}

TEST_F(Conexoes, UnreachableServerAsksAgainAndNoEndsTheProgram)
{
    ConfiguraGlobais();
    Variaveis().PortaBanco = 1;  // nobody listens there
    // Answers are queued before the call and used in order. The first test fails and yes repeats
    // it; the second fails and no ends the program, which makes two messages.
    Servicos->Responde(true);
    Servicos->Responde(false);
    EXPECT_THROW(dmBase()->GetConnection(QString()), EAplicacaoEncerrada);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 2u);
    // The reason between the two fixed parts comes from the failure itself, so just the start and
    // the end are compared.
    EXPECT_TRUE(msgs[0].Texto.startsWith(QStringLiteral("Sem conexão com o servidor.\r\nMotivo: ")));
    EXPECT_TRUE(msgs[0].Texto.endsWith(QStringLiteral("\r\nDeseja tentar novamente? ")));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Sem conexão"));
    EXPECT_EQ(msgs[0].Tempo, 5);
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('A'));
    EXPECT_EQ(msgs[0].Botoes, (TBotoesMensagem{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}));
    // Besides the exception that unwinds the caller, the service was asked to end the program.
    EXPECT_TRUE(Servicos->Encerrou());
}

namespace {

// A listening socket on 127.0.0.1 of a given port, when that port is free.
class TOuvinte {
public:
    // Does not throw when the port cannot be taken. The object is then closed, and the caller asks
    // Ouvindo first and Ocupada for the reason.
    explicit TOuvinte(int porta)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // SO_REUSEADDR lets the port be bound again while old connections to it are still in
        // TIME_WAIT.
        const int um = 1;
        ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Port and address go into the structure in network byte order.
        a.sin_port = htons(uint16_t(porta));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FSocket, 4) != 0) {
            // Read errno before Fecha, since close may overwrite it. Only a port already in use
            // counts as occupied; other failures leave the flag false.
            FOcupada = errno == EADDRINUSE;
            Fecha();
        }
    }
    ~TOuvinte() { Fecha(); }
    bool Ouvindo() const { return FSocket >= 0; }
    bool Ocupada() const { return FOcupada; }
    // True once a connection waits to be accepted.
    bool RecebeuConexao()
    {
        // Waits up to 10 seconds. The kernel completes connections into the backlog, so the socket
        // becomes readable without an accept.
        pollfd p{FSocket, POLLIN, 0};
        return ::poll(&p, 1, 10000) == 1;
    }
    // May be called repeatedly: setting -1 makes the next call do nothing. The test closes the
    // listener itself and the destructor calls this again.
    void Fecha()
    {
        if (FSocket >= 0) ::close(FSocket);
        FSocket = -1;
    }

private:
    int FSocket = -1;
    bool FOcupada = false;
};

}  // namespace

TEST_F(Conexoes, ServerTestWithPortZeroUsesTheFirebirdPort)
{
    // Port 3050 may belong to a Firebird server of the machine. The test therefore tries to take
    // it and follows one of two branches, both of which show that port 0 leads there.
    TOuvinte porta3050(3050);
    if (porta3050.Ouvindo()) {
        // The probe's connection reaches the listener on 3050.
        EXPECT_TRUE(TestaConexaoServidor(QStringLiteral("127.0.0.1"), 0));
        EXPECT_TRUE(porta3050.RecebeuConexao());
        EXPECT_TRUE(Servicos->Mensagens().empty());
        // Closed again: the probe fails there and says so.
        porta3050.Fecha();
        // With the listener closed the probe fails and asks whether to retry. The queued no ends
        // it after one message.
        Servicos->Responde(false);
        EXPECT_THROW(TestaConexaoServidor(QStringLiteral("127.0.0.1"), 0), EAplicacaoEncerrada);
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        EXPECT_TRUE(Servicos->Mensagens()[0].Texto.startsWith(QStringLiteral("Sem conexão com o servidor.\r\nMotivo: ")));
    } else {
        // A server of the system holds 3050: the probe finds it there.
        ASSERT_TRUE(porta3050.Ocupada());
        EXPECT_TRUE(TestaConexaoServidor(QStringLiteral("127.0.0.1"), 0));
    }
    // A port other than 0 is used as given.
    EXPECT_TRUE(TestaConexaoServidor(QStringLiteral("127.0.0.1"), Servidor->Port));
}

TEST_F(Conexoes, OneTransactionPerDatabaseName)
{
    ConfiguraGlobais();
    TDBXTransactionPtr t = dmBase()->IniciaTransacao(QString(), 0);
    ASSERT_TRUE(t);
    // Started with a blank name but found under the file name: the blank is resolved before the
    // transaction is registered.
    EXPECT_TRUE(dmBase()->TransacaoAtiva(QStringLiteral("DADOS.FDB")));
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QStringLiteral("DADOSLOG.FDB")));
    try {
        // Asked through the other module, the start is still refused, because the limit belongs to
        // the database name and not to the module.
        F_DM()->IniciaTransacao(QStringLiteral("DADOS.FDB"), 0);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(Msg(e), QStringLiteral("Já existe uma transação em andamento ou a última transação não foi liberada."));
    }
    // Another name has its own slot, so the log database can have a transaction while the main one
    // is busy.
    TDBXTransactionPtr log = dmBase()->IniciaTransacao(Variaveis().BancoLog, 0);
    EXPECT_TRUE(dmBase()->TransacaoAtiva(QStringLiteral("DADOSLOG.FDB")));

    dmBase()->CommitTransacao(t, QString());
    // The handle is passed by reference and cleared, so it cannot be used by accident for a second
    // commit.
    EXPECT_EQ(t, nullptr);
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QStringLiteral("DADOS.FDB")));
    dmBase()->RollbackTransacao(log, Variaveis().BancoLog);
    EXPECT_EQ(log, nullptr);
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QStringLiteral("DADOSLOG.FDB")));

    TDBXTransactionPtr nenhuma;
    // A null handle makes both calls do nothing: no exception and no message.
    dmBase()->CommitTransacao(nenhuma, QString());
    dmBase()->RollbackTransacao(nenhuma, QString());
    EXPECT_TRUE(Servicos->Chamadas.empty());
}

TEST_F(Conexoes, CommittedWorkIsThereAndRolledBackWorkIsNot)
{
    ConfiguraGlobais();
    TDBXTransactionPtr t = dmBase()->IniciaTransacao(QString(), 0);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (1, 'Pastilha')"));
    // ExecQuery joins the transaction already open on this database and leaves the commit to its
    // owner.
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    // Conta looks from outside the transaction and so sees committed rows alone.
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 0) << "not committed yet";
    dmBase()->CommitTransacao(t, QString());
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);

    t = dmBase()->IniciaTransacao(QString(), 0);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("DELETE FROM PRO"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    dmBase()->RollbackTransacao(t, QString());
    // The rolled-back DELETE left the row in place, so the count is still 1.
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);
}

// A commit the server refuses used to be rolled back, shown and then reported as success.
TEST_F(Conexoes, FailedCommitIsRolledBackAndRaised)
{
    ConfiguraGlobais();
    TDBXTransactionPtr t = dmBase()->IniciaTransacao(QString(), 0);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (1, 'Pastilha')"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    LimpaComandoSQL();
    // The statement itself succeeds. It leaves a mark in the transaction's context that makes the
    // server refuse the commit later, so the failure arises in CommitTransacao and not in
    // ExecQuery.
    AdicionaComandoSQL(QStringLiteral("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN "
                                      "X = RDB$SET_CONTEXT('USER_TRANSACTION', 'FALHA_COMMIT', '1'); END"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    try {
        dmBase()->CommitTransacao(t, QString());
        FAIL() << "a failed commit reported as success";
    } catch (const ETransacaoNaoConcluida &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Transação não pode ser concluída. Motivo: "))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Falha ao concluir a gravação"))) << e.what();
    }
    // Even after a failed commit the handle is null and the name is free, so no rollback is left
    // for the caller to do.
    EXPECT_EQ(t, nullptr);
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 0);
    // The next transaction starts cleanly.
    TDBXTransactionPtr outra = dmBase()->IniciaTransacao(QString(), 0);
    dmBase()->CommitTransacao(outra, QString());
}

// The same inside ExecQuery's own transaction: the statement's caller hears of it.
TEST_F(Conexoes, FailedCommitOfAnOwnTransactionReachesTheCaller)
{
    ConfiguraGlobais();
    LimpaComandoSQL();
    // No transaction is open here, so ExecQuery starts and commits its own. The row and the mark
    // that spoils the commit are in one block, hence in the same transaction.
    AdicionaComandoSQL(QStringLiteral("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN "
                                      "INSERT INTO PRO (CODIGO) VALUES (7); "
                                      "X = RDB$SET_CONTEXT('USER_TRANSACTION', 'FALHA_COMMIT', '1'); END"));
    try {
        dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
        FAIL();
    } catch (const EErroBanco &e) {
        // The texts are nested: the executor's prefix with the query's name, TMP, then the full
        // message of the failed commit.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: "
                                                           "Transação não pode ser concluída. Motivo: ")))
            << e.what();
    }
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 0);
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
}

TEST_F(Conexoes, CommitOfATransactionNoLongerRegisteredIsRaised)
{
    ConfiguraGlobais();
    TDBXTransactionPtr t = dmBase()->IniciaTransacao(QString(), 0);
    // Committing clears t but not this copy, which still points to the finished transaction.
    TDBXTransactionPtr copia = t;
    dmBase()->CommitTransacao(t, QString());
    try {
        // A handle that is not null is not enough: the commit also looks for the registered
        // transaction and raises when there is none, so a second commit cannot pass for a success.
        dmBase()->CommitTransacao(copia, QString());
        FAIL();
    } catch (const ETransacaoNaoConcluida &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Transação não pode ser concluída. Motivo: Não existe uma transação ativa."));
    }
    EXPECT_EQ(copia, nullptr);
}

TEST_F(Conexoes, DisconnectingAClosesOnlyThatExactName)
{
    ConfiguraGlobais();
    TSQLConnection *c = dmBase()->GetConnection(QString());
    // Unlike GetConnection, this call does not read an empty name as the main database, so nothing
    // is closed.
    dmBase()->DesconectaBanco(QString());  // empty is not replaced
    EXPECT_TRUE(c->Connected());
    dmBase()->DesconectaBanco(QStringLiteral("dados.fdb"));
    EXPECT_TRUE(c->Connected());
    dmBase()->DesconectaBanco(QStringLiteral("DADOS.FDB"));
    EXPECT_FALSE(c->Connected());
    // Disconnecting keeps the entry: the next request reconnects the same object, and pointers
    // held elsewhere stay usable.
    EXPECT_EQ(dmBase()->GetConnection(QString()), c);
    EXPECT_TRUE(c->Connected());
}

// Connecting binds every query of every module to the connection made, closes every open set,
// and makes every client data set fetch all rows.
TEST_F(Conexoes, ConnectingBindsTheDataSetsOfEveryModule)
{
    ConfiguraGlobais();
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (1, 'Disco')")});
    TSQLConnection *c = dmBase()->GetConnection(QString());
    EXPECT_EQ(F_DM()->Query(QStringLiteral("PRO")).SQLConnection(), c);
    // The query belongs to another module, yet it is bound to the connection just made, like those
    // of F_DM.
    EXPECT_EQ(dmLog()->Query(QStringLiteral("CORREIO")).SQLConnection(), c);
    EXPECT_EQ(dmBase()->TMP().SQLConnection(), c);
    // A value of -1 asks for all rows in a single fetch.
    EXPECT_EQ(F_DM()->ClientDataSet(QStringLiteral("PROCDS")).PacketRecords(), -1);

    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM PRO"));
    AbreSQLTabela(QStringLiteral("PRO"), QString());
    TClientDataSet &cds = F_DM()->ClientDataSet(QStringLiteral("PROCDS"));
    ASSERT_TRUE(cds.Active());
    // Sets a sort order so that the end of the test can show that reopening removes it.
    cds.SetIndexFieldNames(QStringLiteral("DESCRICAO"));

    // Closes the log connection first so that the GetConnection below really connects; the closing
    // and rebinding under test happen at that moment.
    dmBase()->DesconectaBanco(Variaveis().BancoLog);
    TSQLConnection *log = dmBase()->GetConnection(Variaveis().BancoLog);
    EXPECT_FALSE(cds.Active()) << "every open set is closed when a connection is made";
    EXPECT_FALSE(F_DM()->Query(QStringLiteral("PRO")).Active());
    EXPECT_EQ(F_DM()->Query(QStringLiteral("PRO")).SQLConnection(), log) << "bound to the database connected last";

    // The executors bind their query to the right connection again.
    AbreSQLTabela(QStringLiteral("PRO"), QString());
    // The empty name given to AbreSQLTabela means the main database, so the query leaves the log
    // connection before it runs. Without that, PRO would be looked for in the wrong database.
    EXPECT_EQ(F_DM()->Query(QStringLiteral("PRO")).SQLConnection(), c);
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_TRUE(cds.IndexFieldNames().isEmpty()) << "every open starts unsorted";
}

TEST_F(Conexoes, ClientDataSetUpdatesGoToTheTableOfItsQuery)
{
    ConfiguraGlobais();
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (1, 'Disco')")});
    dmBase()->GetConnection(QString());
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT CODIGO, DESCRICAO FROM PRO"));
    AbreSQLTabela(QStringLiteral("PRO"), QString());
    TClientDataSet &cds = F_DM()->ClientDataSet(QStringLiteral("PROCDS"));
    cds.Edit();
    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Disco de freio"));
    cds.Post();
    // The argument is the number of errors tolerated and the result the number met: 0 of 0 means
    // that the change was written.
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT DESCRICAO FROM PRO")).at(0),
              QStringLiteral("Disco de freio"));

    // An update error aborts and raises its message.
    cds.Append();
    // Key 1 is already in the table. Post accepts the row into the cache, and the clash comes up
    // when ApplyUpdates sends it.
    cds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(1);
    cds.Post();
    EXPECT_THROW(cds.ApplyUpdates(0), Exception);
}

TEST_F(Conexoes, RefreshRunsInATransactionThatIsRolledBack)
{
    ConfiguraGlobais();
    dmBase()->GetConnection(QString());
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT CODIGO FROM PRO"));
    AbreSQLTabela(QStringLiteral("PRO"), QString());
    TClientDataSet &cds = F_DM()->ClientDataSet(QStringLiteral("PROCDS"));
    EXPECT_EQ(cds.RecordCount(), 0);
    // Inserted after the set was opened, so the cached count of 0 is out of date until Refresh
    // reads the table again.
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (3)")});
    cds.Refresh();
    EXPECT_EQ(cds.RecordCount(), 1);
    // Both the flag and the transaction used for the refresh must be gone afterwards; a leftover
    // transaction would block the next IniciaTransacao on this database.
    EXPECT_FALSE(dmBase()->TransacaoRefresh);
    EXPECT_FALSE(dmBase()->GetConnection(QString())->InTransaction());
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
}

// A module that goes away takes its connections with it; the sets of the other modules it bound
// are left without a connection, not with a dangling one.
TEST_F(Conexoes, AModuleThatGoesAwayLeavesNoDanglingBinding)
{
    ConfiguraGlobais();
    // The log module makes this connection and owns it, but making it also binds the queries of
    // F_DM to it.
    TSQLConnection *log = dmLog()->GetConnection(Variaveis().BancoLog);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(F_DM()->Query(QStringLiteral("PRO")).SQLConnection(), log);
    // Destroys the module and its connection while F_DM still has queries bound to it.
    Modulos->Log.reset();
    // The register must drop the entry too, or a later request for this name would return a
    // deleted object.
    EXPECT_EQ(TConexoes::GetInstance().Conexao(Variaveis().BancoLog), nullptr);
    EXPECT_EQ(F_DM()->Query(QStringLiteral("PRO")).SQLConnection(), nullptr);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT CODIGO FROM PRO"));
    // An unbound query is usable again at once: the executor gives it the main connection before
    // opening, and Refresh then works on that binding.
    AbreSQLTabela(QStringLiteral("PRO"), QString());
    F_DM()->ClientDataSet(QStringLiteral("PROCDS")).Refresh();
    EXPECT_EQ(F_DM()->ClientDataSet(QStringLiteral("PROCDS")).RecordCount(), 0);
}
