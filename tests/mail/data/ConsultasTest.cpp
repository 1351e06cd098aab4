/*
 * Runs SQL through the data modules against a Firebird database and checks the rows, the
 * transactions, the logs and the messages that result. A statement is usually composed in one
 * shared text, cleared first and then added to line by line, and ExecQuery or OpenQuery sends it,
 * in a transaction of its own unless the caller has one open. With GravaLog set to SIM the
 * statement also goes to the SQL log, and a failing one goes to the error log before its error is
 * raised. The shared text and the globals carry over from one statement to the next, hence the
 * clearing before each new text. The last two tests stand apart: one covers questions answered
 * without a screen, the other the rule that tells catalogue selects from the rest.
 */
#include "FifoPlantada.h"
#include "MailDataFixture.h"
#include "Rtl.SysUtils.h"
#include "uDmBase.h"
#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matches the date and time that open a log entry, anchored at the start only because the rest of
// the line follows it. The stamp is 19 characters long, ten for the date, a space and eight for
// the time, which is where the tests start comparing what comes after it.
const QRegularExpression &DataHora()
{
    static const QRegularExpression r(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    return r;
}

}  // namespace

class Consultas : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        ConfiguraGlobais();
        // A fixed version lets the header of the SQL log be compared as an exact text.
        Variaveis().VersaoSistema = QStringLiteral("10/12/2026");
    }
    QString ArquivoLogSQL() const
    {
        // The name follows the clock at the moment of the call, so the path is worked out anew at
        // each use and changes at midnight.
        return TempPath() + QStringLiteral("/SRV/LOG/T01LOGSQL") +
               Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), Rtl::Now()) + QStringLiteral(".TXT");
    }
    void LigaLogSQL()
    {
        // Both steps are needed: the log is written only when the setting is exactly SIM, and
        // logging does not make the folder but reports its absence as a failure.
        Variaveis().GravaLog = QStringLiteral("SIM");
        QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
    }
};

TEST_F(Consultas, SharedTextHoldsItsNameUntilFirstCleared)
{
    // Until the first clearing the text holds this name, so a statement added without
    // LimpaComandoSQL would go out with the name in front of it.
    EXPECT_EQ(TextoComandoSQL(), QStringLiteral("MemoCOMANDO"));
    LimpaComandoSQL();
    EXPECT_EQ(TextoComandoSQL(), QString());
    AdicionaComandoSQL(QStringLiteral("SELECT *"));
    // Lines are joined by CR LF with none at the end, and line breaks inside an added piece are
    // kept, so two additions give three lines here.
    AdicionaComandoSQL(QStringLiteral("FROM PRO\r\nWHERE 1=1"));
    EXPECT_EQ(TextoComandoSQL(), QStringLiteral("SELECT *\r\nFROM PRO\r\nWHERE 1=1"));
}

TEST_F(Consultas, ExecQueryRunsTheSharedTextInItsOwnTransaction)
{
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO, PRECO)"));
    // FormataNumeroSQL takes the number as typed in Brazil: 1.234,56 loses its thousands point and
    // the comma becomes a decimal point, giving 1234.56. Left as it was, the comma would split it
    // into two values.
    AdicionaComandoSQL(QStringLiteral("VALUES (1, 'Amortecedor', ") + FormataNumeroSQL(QStringLiteral("1.234,56")) +
                       QStringLiteral(")"));
    // The last argument picks the text: true sends the shared one and leaves it in the query,
    // false sends what the query already holds.
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    EXPECT_EQ(Variaveis().LinhasAfetadas, 1);
    EXPECT_EQ(F_DM()->TMP().Text(), TextoComandoSQL());
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString())) << "its own transaction is committed";
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT PRECO FROM PRO")).at(0), QStringLiteral("1234.56"));

    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("UPDATE PRO SET DESCRICAO = 'X' WHERE CODIGO > 5"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    // No row has a code above 5, so the count must drop from the 1 of the insert to 0 rather than
    // keep the earlier result.
    EXPECT_EQ(Variaveis().LinhasAfetadas, 0);
}

// The shared text carries no parameters: a colon in it (a procedure's variables) reaches the server
// as written.
TEST_F(Consultas, SharedTextIsSentAsWritten)
{
    // With parameters looked for, :N would be taken as one waiting for a value instead of the
    // block's own variable. ExecQuery must turn that search off for the shared text and then put
    // the query's setting back.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("EXECUTE BLOCK AS DECLARE N INTEGER = 4; BEGIN "
                                      "INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (:N, 'hora 10:30'); END"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT CODIGO || ' ' || DESCRICAO FROM PRO")).at(0),
              QStringLiteral("4 hora 10:30"));
    EXPECT_TRUE(F_DM()->TMP().ParamCheck()) << "the query keeps its own setting";
}

TEST_F(Consultas, ExecQueryWithItsOwnTextAndParameters)
{
    TSQLQuery &q = F_DM()->TMP();
    // Here the query's own text is sent, so the parameters are named and filled before the call.
    q.SetText(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (:COD, :DESCR)"));
    q.Params().Add(QStringLiteral("COD")).SetAsInteger(9);
    q.Params().Add(QStringLiteral("DESCR")).SetAsString(QStringLiteral("Coração"));
    LigaLogSQL();
    dmBase()->ExecQuery(q, QString(), false);
    EXPECT_EQ(Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT DESCRICAO FROM PRO WHERE CODIGO = 9")).at(0),
              QStringLiteral("Coração"));
    const QStringList log = LeLinhas(ArquivoLogSQL());
    // One header line and one statement line. The log takes the text with its parameter names, not
    // the values bound to them.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (:COD, :DESCR)"));
}

TEST_F(Consultas, SqlLogRecordsEveryStatement)
{
    LigaLogSQL();
    Variaveis().NomeUsuario = QStringLiteral("JOÃO");
    Servicos->FormularioTitulo = QStringLiteral("Correio interno");
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT CODIGO"));
    AdicionaComandoSQL(QStringLiteral("FROM PRO"));
    // The open logs a header and the two lines of the select, and the direct call below logs a
    // header and one line, which makes the five expected. The form title is cleared in between so
    // that the second header ends with nothing after "form: ".
    dmBase()->OpenQuery(&F_DM()->TMP(), &F_DM()->TMPCDS(), true, QString(), true, -1);
    Servicos->FormularioTitulo.clear();
    GravaLogSQL(QStringLiteral("UPDATE X SET Y = 1"));

    const QStringList log = LeLinhas(ArquivoLogSQL());
    ASSERT_EQ(log.size(), 5) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(DataHora().match(log[0]).hasMatch()) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("  usuario: JOÃO  terminal: T01  versao: 10/12/2026  form: Correio interno")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("SELECT CODIGO"));
    EXPECT_EQ(log[2], QStringLiteral("FROM PRO"));
    EXPECT_TRUE(log[3].endsWith(QStringLiteral("  form: "))) << "no active form";
    EXPECT_EQ(log[4], QStringLiteral("UPDATE X SET Y = 1"));
    QFile f(ArquivoLogSQL());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In CP1252 Ã is the single byte C3, so the O follows at once; in UTF-8 a byte 83 would stand
    // between them and the search would fail. LeLinhas alone would not show which bytes are on the
    // disk.
    EXPECT_TRUE(f.readAll().contains("JO\xC3O")) << "written in CP1252";
}

TEST_F(Consultas, SqlLogOnlyWithSim)
{
    // The folder exists, so if one of these values counted as SIM the file would appear. The
    // comparison is exact: lower case or a trailing blank leaves the log off, without a message.
    QDir().mkpath(TempPath() + QStringLiteral("/SRV/LOG"));
    for (const char *valor : {"sim", "NAO", "", "SIM "}) {
        Variaveis().GravaLog = QString::fromLatin1(valor);
        GravaLogSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    }
    EXPECT_FALSE(QFile::exists(ArquivoLogSQL()));
    EXPECT_TRUE(Servicos->Chamadas.empty());
}

TEST_F(Consultas, MissingLogFolderIsShownAndTheStatementStillRuns)
{
    // Set directly and not through LigaLogSQL, which would make the folder. The failure to log is
    // shown to the user, but the insert must still be committed. Only the start of the message is
    // compared, because the reason comes after it.
    Variaveis().GravaLog = QStringLiteral("SIM");
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (2)"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].Texto.startsWith(QStringLiteral("Não foi possível gerar log do comando SQL no caminho: \r\nMotivo: ")));
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Erro"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('E'));
    EXPECT_EQ(msgs[0].Botoes, TBotoesMensagem{TBotaoMensagem::bmOK});
}

// The logs lie in folders the ERP's people share: another of them put a link at a log's name to a
// private file of the user (0600), and the user's runs appended their SQL and error lines to it. A
// link there, or a second name of such a file, is never written through: the SQL log's failure is
// shown as any other, the error log's is left (best effort), and the private file stays as it was;
// nothing is made where a link that leads nowhere points.
TEST_F(Consultas, ALinkAtALogsNameIsNeverWrittenThrough)
{
    // Motivo is the reason expected in the message and is read only for the SQL log; the error log
    // shows nothing, so its cases leave it null.
    enum class TLigacao { Simbolica, SimbolicaSemAlvo, Fisica };
    const struct {
        const char *Nome;
        bool Sql;  // else the error log
        TLigacao Ligacao;
        const char *Motivo;
    } casos[] = {
        {"SQL log, a symbolic link to a private file", true, TLigacao::Simbolica, "há uma ligação (link) no nome do arquivo"},
        {"SQL log, a symbolic link that leads nowhere", true, TLigacao::SimbolicaSemAlvo, "há uma ligação (link) no nome do arquivo"},
        {"SQL log, a second name of a private file", true, TLigacao::Fisica, "o arquivo não é um arquivo comum de um só nome"},
        {"error log, a symbolic link to a private file", false, TLigacao::Simbolica, nullptr},
        {"error log, a second name of a private file", false, TLigacao::Fisica, nullptr},
    };
    LigaLogSQL();
    int volta = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Nome);
        Servicos->Chamadas.clear();
        const QString log = c.Sql ? ArquivoLogSQL() : ArquivoLogErro();
        // Frees the name the case before may have taken, as making a link fails where something
        // already exists. Removing a symbolic link or a second name leaves the private file itself
        // alone.
        QFile::remove(log);
        const QString privado = TempFile(QStringLiteral("privado%1.txt").arg(++volta));
        const QByteArray conteudo = "só do usuário\r\n";
        // In the case without a target the private file is not made, so that a write through the
        // link would show up as a new file.
        if (c.Ligacao != TLigacao::SimbolicaSemAlvo) {
            WriteFile(QStringLiteral("privado%1.txt").arg(volta), conteudo);
            ASSERT_EQ(::chmod(QFile::encodeName(privado).constData(), 0600), 0);
        }
        if (c.Ligacao == TLigacao::Fisica)
            ASSERT_EQ(::link(QFile::encodeName(privado).constData(), QFile::encodeName(log).constData()), 0);
        else
            ASSERT_TRUE(QFile::link(privado, log));
        if (c.Sql)
            GravaLogSQL(QStringLiteral("UPDATE X SET Y = 1"));
        else
            GravaLogErro(QStringLiteral("primeira linha"), QStringLiteral("UPDATE X SET Y = 1"));
        const auto msgs = Servicos->Mensagens();
        if (c.Sql) {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_EQ(msgs[0].Texto, QStringLiteral("Não foi possível gerar log do comando SQL no caminho: \r\nMotivo: ") +
                                         QString::fromUtf8(c.Motivo));
        } else {
            EXPECT_TRUE(msgs.empty());
        }
        // lstat looks at the name itself and follows no link. For the link that leads nowhere it
        // has to fail, and there is no mode or content to compare after that.
        struct stat st {};
        if (c.Ligacao == TLigacao::SimbolicaSemAlvo) {
            EXPECT_NE(::lstat(QFile::encodeName(privado).constData(), &st), 0) << "made where the link points";
            continue;
        }
        ASSERT_EQ(::lstat(QFile::encodeName(privado).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
        // Comparing the content as well as the mode catches lines appended to the file, which
        // would leave the mode unchanged.
        EXPECT_EQ(ReadFile(QStringLiteral("privado%1.txt").arg(volta)), conteudo);
    }
    // A plain log at the name takes the lines as before.
    Servicos->Chamadas.clear();
    // The second name made by the last SQL case is still in place here; without removing it the
    // write would be refused again and the plain log would not be tested.
    QFile::remove(ArquivoLogSQL());
    GravaLogSQL(QStringLiteral("UPDATE X SET Y = 1"));
    EXPECT_TRUE(Servicos->Mensagens().empty());
    // The first line is the header, so the statement is the second; value() gives an empty text
    // instead of failing hard if the file is shorter.
    EXPECT_EQ(LeLinhas(ArquivoLogSQL()).value(1), QStringLiteral("UPDATE X SET Y = 1"));
}

// Another of the ERP's people made a FIFO at a log's name, today's and the next days' (`mkfifo`): the
// open for writing waited there for a reader, holding the start on its splash for good. It is refused at
// once, as a link is: the SQL log's failure is shown with its reason, the error log's is left and the
// failing statement's error raised as ever.
TEST_F(Consultas, AFifoAtALogsNameHoldsNothing)
{
    LigaLogSQL();
    // The names of today's log and the next day's (a call across midnight writes the later one).
    const auto nomes = [](const QString &modelo, const QString &formato) {
        QStringList r;
        for (const TDateTime dia : {Rtl::Now(), Rtl::Now() + 1}) r << QString(modelo).arg(Rtl::FormatDateTime(formato, dia));
        return r;
    };
    const QStringList doSql = nomes(TempPath() + QStringLiteral("/SRV/LOG/T01LOGSQL%1.TXT"), QStringLiteral("yyyymmdd"));
    const QStringList deErro = nomes(TempPath() + QStringLiteral("/ERP_%1.LOG"), QStringLiteral("mmdd"));
    // If a FIFO could not be made, an ordinary log would be written and the test would pass
    // without testing anything, so it stops here.
    for (const QString &f : doSql + deErro) ASSERT_TRUE(TestFifo::Planta(f)) << f.toStdString() << ": " << std::strerror(errno);

    // Opening a FIFO for writing normally blocks until someone opens it for reading. SemEsperar
    // gets the names along with the action and tells whether the action finished without being
    // held there.
    EXPECT_TRUE(TestFifo::SemEsperar(doSql, [] { GravaLogSQL(QStringLiteral("UPDATE X SET Y = 1")); })) << "the SQL log waited on the FIFO";
    auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto, QStringLiteral("Não foi possível gerar log do comando SQL no caminho: \r\nMotivo: o arquivo não é um arquivo "
                                            "comum de um só nome"));

    // With the SQL log off, the failing statement touches only the error log, and the single beep
    // counted below belongs to the database error.
    Variaveis().GravaLog = QStringLiteral("NAO");
    Servicos->Chamadas.clear();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELEC CODIGO FROM PRO"));
    // Set inside the action, so that finishing in time is not enough: the database error must also
    // have reached the caller, with its usual opening.
    bool erro = false;
    EXPECT_TRUE(TestFifo::SemEsperar(deErro, [&] {
        try {
            dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
        } catch (const EErroBanco &e) {
            erro = e.Message().startsWith(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: "));
        }
    })) << "the error log waited on the FIFO";
    EXPECT_TRUE(erro);
    EXPECT_EQ(Servicos->Bipes(), 1);
    // Refusing a name must not replace or remove what lies there, so each one has to be a FIFO
    // still.
    for (const QString &f : doSql + deErro) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(f).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << f.toStdString();
    }
}

TEST_F(Consultas, FailingStatementIsLoggedAndRaised)
{
    Servicos->FormularioNome = QStringLiteral("F_MENU");
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELEC CODIGO"));
    AdicionaComandoSQL(QStringLiteral("FROM PRO"));
    QString mensagem;
    try {
        dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
        // Reached only if the statement did not fail; it ends the test, since nothing after it
        // would mean anything without the error.
        FAIL();
    } catch (const EErroBanco &e) {
        mensagem = e.Message();
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: "))) << e.what();
        EXPECT_TRUE(mensagem.contains(QStringLiteral("Token unknown"))) << e.what();
    }
    EXPECT_EQ(Servicos->Bipes(), 1);
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString())) << "its own transaction is rolled back";

    const QStringList log = LeLinhas(ArquivoLogErro());
    // An entry is the header with the error text, which may run over several lines, then the
    // statement's lines and a closing "-". With a statement of two lines that makes at least four.
    ASSERT_GE(log.size(), 4);
    EXPECT_TRUE(DataHora().match(log[0]).hasMatch());
    const QString esperado = QStringLiteral(" T01 JOANA F_MENU : TMP  Erro no EXECSQL: ");
    EXPECT_EQ(log[0].mid(19, esperado.size()), esperado) << log[0].toStdString();
    // Rebuilds the raised message from the log: the last three lines, two of statement and the
    // "-", are left out, the rest is joined, and the stamp of 19 characters and the header are cut
    // from the front. What remains must equal what the exception says after its own opening.
    EXPECT_EQ(QStringLiteral("Erro ao executar Query: TMP\r\nExcessão: ") + log.mid(0, log.size() - 3).join(QStringLiteral("\r\n")).mid(19 + esperado.size()),
              mensagem);
    EXPECT_EQ(log[log.size() - 3], QStringLiteral("SELEC CODIGO"));
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("FROM PRO"));
    EXPECT_EQ(log.last(), QStringLiteral("-"));
}

TEST_F(Consultas, FailingOpenWithoutActiveFormNamesNoForm)
{
    LimpaComandoSQL();
    // The table exists but the column does not, and the error is classed as a missing object. The
    // exception carries that class and the server's code, so callers need not search the message
    // text.
    AdicionaComandoSQL(QStringLiteral("SELECT NADA FROM PRO"));
    try {
        dmBase()->OpenQuery(&F_DM()->Query(QStringLiteral("PRO")), &F_DM()->ClientDataSet(QStringLiteral("PROCDS")),
                            true, QString(), true, -1);
        FAIL();
    } catch (const EErroBanco &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao abrir Query: PRO\r\nExcessão: "))) << e.what();
        EXPECT_EQ(e.Kind(), Fb::TFbErrorKind::ObjectMissing);
        EXPECT_NE(e.ErrorCode(), 0);
    }
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_FALSE(log.isEmpty());
    // With no active form its place stays empty, which leaves two blanks between the user and the
    // colon. The twenty characters run up to the first letter of the error text.
    EXPECT_EQ(log[0].mid(19, 20), QStringLiteral(" T01 JOANA  : PRO  E"));
}

TEST_F(Consultas, OpenQueryFillsTheClientDataSetWithEveryRow)
{
    std::vector<QString> linhas;
    for (int i = 1; i <= 250; ++i)
        linhas.push_back(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (%1, 'Item %1')").arg(i));
    // The rows are put in beforehand, apart from the call under test. Each statement uses %1
    // twice, and one arg() fills both places.
    Direto(QStringLiteral("DADOS.FDB"), linhas);
    TClientDataSet &cds = F_DM()->ClientDataSet(QStringLiteral("PROCDS"));
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM PRO ORDER BY CODIGO"));
    dmBase()->OpenQuery(&F_DM()->Query(QStringLiteral("PRO")), &cds, true, QString(), true, 100);
    // With packets of 100 rows, 250 rows need three of them; the set must hold them all at once,
    // not just the first packet. That also lets the transaction end while the query still counts
    // as active.
    EXPECT_EQ(cds.PacketRecords(), 100);
    EXPECT_EQ(cds.RecordCount(), 250);
    EXPECT_TRUE(F_DM()->Query(QStringLiteral("PRO")).Active());
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));

    // Pending edits are given up by the next open; the previous rows are gone.
    cds.Edit();
    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("mudado"));
    // Post keeps the change in the client set as a pending update and sends nothing to the
    // database, so the next open has something to discard.
    cds.Post();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM PRO WHERE CODIGO < 3"));
    dmBase()->OpenQuery(&F_DM()->Query(QStringLiteral("PRO")), &cds, true, QString(), true, -1);
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_FALSE(cds.UpdatesPending());
    EXPECT_EQ(cds.PacketRecords(), 100) << "-1 leaves the packet size";
}

TEST_F(Consultas, OpenQueryWithoutQueryOnlyStartsAndCommits)
{
    // With neither a query nor a set, the call still connects and runs an empty transaction, and
    // it must not leave that transaction open.
    dmBase()->OpenQuery(nullptr, nullptr, true, QString(), true, -1);
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
    EXPECT_TRUE(dmBase()->GetConnection(QString())->Connected());
}

TEST_F(Consultas, OpenInsideTheCallersTransactionLeavesItOpen)
{
    // Both calls below find this transaction and join it instead of starting their own, so neither
    // may commit it. The select sees the uncommitted row, while Conta, which looks from outside,
    // finds 0 rows before the commit and 1 after it.
    TDBXTransactionPtr t = dmBase()->IniciaTransacao(QString(), 0);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (1)"));
    dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT COUNT(*) AS QTDE FROM PRO"));
    dmBase()->OpenQuery(&F_DM()->TMP(), &F_DM()->TMPCDS(), true, QString(), true, -1);
    EXPECT_EQ(F_DM()->TMPCDS().FieldByName(QStringLiteral("QTDE")).AsInteger(), 1) << "sees its own insert";
    EXPECT_TRUE(dmBase()->TransacaoAtiva(QString()));
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 0);
    dmBase()->CommitTransacao(t, QString());
    EXPECT_EQ(Conta(QStringLiteral("DADOS.FDB"), QStringLiteral("PRO")), 1);
}

TEST_F(Consultas, OpenOfASimpleDataSet)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (5, 'Vela')")});
    // This form of OpenQuery needs no separate query and client set: the one object takes the
    // shared text as its command and holds the rows.
    TSimpleDataSet sds(QStringLiteral("SDS"));
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT DESCRICAO FROM PRO"));
    dmBase()->OpenQuery(sds, true, QString(), true, -1);
    ASSERT_TRUE(sds.Active());
    EXPECT_EQ(sds.FieldByName(QStringLiteral("DESCRICAO")).AsString(), QStringLiteral("Vela"));
    EXPECT_EQ(sds.CommandText(), QStringLiteral("SELECT DESCRICAO FROM PRO"));
}

TEST_F(Consultas, SelecionaDadosCountsTheRowsOfTheTableSet)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (1)"),
                                         QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (2)"),
                                         QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (3)")});
    // The arguments are the table, the columns and the condition. Blank columns become "*" and a
    // blank condition leaves out the WHERE line, so blanks count as empty. The result is the
    // number of rows loaded, 2 of the 3 with a code above 1.
    EXPECT_EQ(F_DM()->SelecionaDados(QStringLiteral("PRO"), QStringLiteral("  "), QStringLiteral("CODIGO > 1"), QString()), 2);
    EXPECT_EQ(TextoComandoSQL(), QStringLiteral("SELECT *\r\nFROM PRO\r\nWHERE CODIGO > 1"));
    EXPECT_EQ(F_DM()->SelecionaDados(QStringLiteral("PRO"), QStringLiteral("CODIGO"), QStringLiteral(" "), QString()), 3);
    EXPECT_EQ(TextoComandoSQL(), QStringLiteral("SELECT CODIGO\r\nFROM PRO"));
    // The table exists on the server, but the module has no set by that name, and the answer is 0
    // rather than an error.
    EXPECT_EQ(F_DM()->SelecionaDados(QStringLiteral("RDB$DATABASE"), QString(), QString(), QString()), 0)
        << "no set of that name";
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
}

TEST_F(Consultas, ErrorLogKeepsGoingWhenItCannotBeWritten)
{
    // The error log goes to the work folder, which does not exist here. The failure to write it
    // must not take the place of the database error, which the caller still has to receive.
    AjustesBanco().PastaTrabalho = TempPath() + QStringLiteral("/nao-existe");
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELEC 1"));
    EXPECT_THROW(dmBase()->ExecQuery(F_DM()->TMP(), QString(), true), EErroBanco);
}

// Without installed services a question is answered with its focused button, after the time the
// dialog would keep its buttons off.
TEST(ServicosSemTela, AnswerTheFocusedButton)
{
    // With no services installed, Mensagem decides by itself. The bmFoco values are no buttons;
    // they say which one has the focus, so focus on Sim answers true and focus on Não false.
    DefineServicosUsuario(nullptr);
    EXPECT_TRUE(Mensagem(QStringLiteral("aviso"), QStringLiteral("t"), {TBotaoMensagem::bmOK}, QLatin1Char('I')));
    EXPECT_TRUE(Mensagem(QStringLiteral("?"), QStringLiteral("t"),
                         {TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}, QLatin1Char('Q')));
    EXPECT_FALSE(Mensagem(QStringLiteral("?"), QStringLiteral("t"),
                          {TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoNao}, QLatin1Char('Q')));

    // The answer comes only after the wait: the wait is held until the test lets it go.
    std::promise<void> solta;
    // Shared because the waiting function below keeps a copy of it, and a plain future cannot be
    // copied.
    std::shared_future<void> soltou = solta.get_future().share();
    std::promise<int> pedida;
    // Runs on the thread that asks the question: it reports the seconds asked for and then blocks
    // until the test lets it go. The promise can be set only once, so a second wait would raise an
    // error. The limit of 20 seconds keeps a failing test from hanging.
    DefineEsperaSemTela([&pedida, soltou](int segundos) {
        pedida.set_value(segundos);
        ASSERT_EQ(soltou.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "never let go";
    });
    // Takes the waiting function out again even when an ASSERT leaves the test early. It is
    // declared before the answer's future and so is destroyed after it; that future's destructor
    // waits for the thread, so the function is not removed while in use.
    const struct Devolve {
        ~Devolve() { DefineEsperaSemTela(nullptr); }
    } devolve;
    // launch::async forces a thread of its own. A deferred call would run only inside get(), and
    // no wait would have been asked for by the time the test looks for one.
    std::future<bool> resposta = std::async(std::launch::async, [] {
        return Mensagem(QStringLiteral("?"), QStringLiteral("t"), {TBotaoMensagem::bmOK}, QLatin1Char('A'), 1);
    });
    std::future<int> segundos = pedida.get_future();
    ASSERT_EQ(segundos.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "no wait asked";
    EXPECT_EQ(segundos.get(), 1);
    // The thread is known to be inside the wait here, because it has reported its seconds and has
    // not been let go, so an answer at this point could only have skipped the wait.
    EXPECT_EQ(resposta.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "answered before the wait ended";
    solta.set_value();
    EXPECT_TRUE(resposta.get());
}

// Which selects may stay prepared for a whole run of probes: those that hold no user table.
TEST(LeSoCatalogo, OnlySelectsOfSystemTables)
{
    // A select passes when the names after FROM, after JOIN and after commas between them are RDB$
    // or MON$ tables, in either letter case and across line breaks. Text inside quotes does not
    // count, so 'FROM PAR' passes. Where the reading is doubtful the answer is no: a parameter, a
    // quoted name, a select in place of a table, an unclosed quote, or no FROM at all. The FROM
    // inside SUBSTRING is refused too, although that statement reads the catalogue alone.
    const struct {
        const char *sql;
        bool catalogo;
    } casos[] = {
        {"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME = 'PAR'", true},
        {"select rf.rdb$field_name from\r\nrdb$relation_fields rf join\r\n rdb$fields f join\r\n   rdb$types t on "
         "t.rdb$field_name = 'RDB$FIELD_TYPE' and f.rdb$field_type = t.rdb$type on rf.rdb$field_source = "
         "f.rdb$field_name where (rf.rdb$field_name = 'X')", true},
        {"SELECT A.RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS,\r\nRDB$INDICES,\r\nRDB$INDEX_SEGMENTS\r\nWHERE 1=1 ORDER BY 1", true},
        {"SELECT TRIM(R.RDB$RELATION_NAME) FROM RDB$RELATIONS R LEFT JOIN RDB$VIEW_RELATIONS V ON 1=1", true},
        {"SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS", true},
        {"SELECT FIRST 1 1 FROM PAR WHERE EMPCODIGO IS NULL", false},
        {"SELECT * FROM RDB$RELATIONS, PAR", false},
        {"SELECT * FROM RDB$RELATIONS R JOIN PAR P ON 1=1", false},
        {"SELECT * FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN (SELECT NOME FROM PAR)", false},
        {"SELECT * FROM (SELECT * FROM RDB$RELATIONS)", false},
        {"SELECT * FROM \"RDB$RELATIONS\"", false},
        {"SELECT * FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME", false},
        {"SELECT 'FROM PAR' FROM RDB$DATABASE", true},
        {"SELECT 1 FROM RDB$DATABASE WHERE 'x' = 'x", false},
        {"SELECT 1", false},
        {"UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = NULL", false},
        {"EXECUTE BLOCK AS BEGIN END", false},
        {"SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE", true},
        {"SELECT SUBSTRING(RDB$RELATION_NAME FROM 1 FOR 3) FROM RDB$RELATIONS", false},
    };
    // A wrong yes would keep a select on a user table prepared through a run of probes, while a
    // wrong no only gives up that reuse, so new doubtful forms belong in the table with false.
    for (const auto &c : casos)
        EXPECT_EQ(LeSoCatalogo(QString::fromLatin1(c.sql)), c.catalogo) << c.sql;
}
