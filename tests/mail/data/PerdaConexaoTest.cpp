#include "MailDataFixture.h"
#include "uDmBase.h"

class PerdaConexao : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        ConfiguraGlobais();
        ASSERT_TRUE(dmBase()->GetConnection(QString())->Connected());
    }
    // A statement that inserts its row at once and then keeps the server busy for a moment: the
    // link is cut while the server runs it.
    static QString BlocoLento(int codigo)
    {
        return QStringLiteral("EXECUTE BLOCK AS DECLARE T0 TIMESTAMP; BEGIN "
                              "INSERT INTO PRO (CODIGO) VALUES (%1); T0 = CAST('NOW' AS TIMESTAMP); "
                              "WHILE (DATEDIFF(MILLISECOND FROM T0 TO CAST('NOW' AS TIMESTAMP)) < 1000) DO T0 = T0; END")
            .arg(codigo);
    }
    // Cuts every link once the server runs the slow statement of `codigo`.
    void CortaAoExecutar(int codigo)
    {
        MailDbTest::CortaAoExecutar([this](const QString &sql) { return Coluna(QStringLiteral("DADOS.FDB"), sql); },
                                    QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (%1);").arg(codigo));
    }
    // Runs the slow insert with its own text and parameters (the text travels as written).
    void InsereLento(int codigo)
    {
        TSQLQuery &q = F_DM()->TMP();
        q.SetText(BlocoLento(codigo));
        q.Params().Clear();
        dmBase()->ExecQuery(q, QString(), false);
    }
    void ExecutaTexto(const QString &sql)
    {
        LimpaComandoSQL();
        AdicionaComandoSQL(sql);
        dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
    }
    int ContaPro(const QString &condicao) const
    {
        return Coluna(QStringLiteral("DADOS.FDB"), QStringLiteral("SELECT COUNT(*) FROM PRO WHERE ") + condicao).at(0).toInt();
    }
};

// Outside a transaction: the link goes while the server runs the statement; the user is told, the
// connection comes back, and the statement runs again: its row is there once.
TEST_F(PerdaConexao, OutsideATransactionReconnectsAndRunsTheStatementOnce)
{
    CortaAoExecutar(1);
    InsereLento(1);
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 1")), 1);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto, AvisoDesconexao);
    EXPECT_EQ(msgs[0].Titulo, QStringLiteral("Alerta"));
    EXPECT_EQ(msgs[0].Especie, QLatin1Char('A'));
    EXPECT_EQ(msgs[0].Botoes, TBotoesMensagem{TBotaoMensagem::bmOK});
    EXPECT_EQ(Servicos->Bipes(), 0);
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
    EXPECT_FALSE(TConexoes::GetInstance().ReconexaoEmAndamento());

    // The failed attempt is in the error log.
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_EQ(log.size() % 3, 0);
    EXPECT_TRUE(log[0].contains(QStringLiteral(" : TMP  Erro no EXECSQL: "))) << log[0].toStdString();
    EXPECT_TRUE(log.join(QLatin1Char(' ')).toUpper().contains(QStringLiteral("CONNECTION"))) << log[0].toStdString();
    EXPECT_EQ(log[1], BlocoLento(1)) << "the statement cut is the slow one";

    // And later statements run on the new link.
    ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (2)"));
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 2")), 1);
}

// The same when the link goes before the statement reaches the server, with the shared text.
TEST_F(PerdaConexao, LinkGoneBeforeTheStatementReconnectsAndRuns)
{
    Proxy->Cut();
    ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO, DESCRICAO) VALUES (3, 'TRES')"));
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 3")), 1);
    EXPECT_EQ(Servicos->Mensagens().size(), 1u);
}

// Inside the caller's transaction the earlier statements are gone with the link: running the
// failing one alone would write half of the work. Nothing is run again; the caller gets a
// distinct error and its transaction is over.
TEST_F(PerdaConexao, InsideTheCallersTransactionNothingIsRunAgain)
{
    TDBXTransactionPtr t = dmBase()->IniciaTransacao(QString(), 0);
    ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (10)"));
    CortaAoExecutar(11);
    try {
        InsereLento(11);
        FAIL() << "a lost transaction went unnoticed";
    } catch (const EConexaoPerdida &e) {
        EsperaTransacaoPerdida(e);
    }
    EXPECT_TRUE(Servicos->Mensagens().empty()) << "no reconnect question: the caller decides";
    EXPECT_FALSE(dmBase()->TransacaoAtiva(QString()));
    EXPECT_EQ(ContaPro(QStringLiteral("1 = 1")), 0) << "nothing half-applied";

    // The caller's commit reports the loss; its rollback is quiet.
    TDBXTransactionPtr copia = t;
    EXPECT_THROW(dmBase()->CommitTransacao(t, QString()), ETransacaoNaoConcluida);
    dmBase()->RollbackTransacao(copia, QString());
    EXPECT_TRUE(Servicos->Mensagens().empty());

    // Starting over works: the next transaction connects again.
    t = dmBase()->IniciaTransacao(QString(), 0);
    ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (10)"));
    ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (11)"));
    dmBase()->CommitTransacao(t, QString());
    EXPECT_EQ(ContaPro(QStringLiteral("1 = 1")), 2);
}

TEST_F(PerdaConexao, TheQuestionRepeatsUntilTheServerIsBack)
{
    Proxy->SetRefusing(true);
    Proxy->Cut();
    Servicos->Responde(true);  // still refused: asked again
    Servicos->Responde([this](const TChamadaUsuario &) {
        Proxy->SetRefusing(false);
        return true;
    });
    ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (20)"));
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 20")), 1);
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].Texto, AvisoDesconexao);
    for (int i : {1, 2}) {
        EXPECT_EQ(msgs[size_t(i)].Texto, PerguntaReconexao);
        EXPECT_EQ(msgs[size_t(i)].Titulo, QStringLiteral("Perda de conexão"));
        EXPECT_EQ(msgs[size_t(i)].Tempo, 15);
        EXPECT_EQ(msgs[size_t(i)].Especie, QLatin1Char('A'));
        EXPECT_EQ(msgs[size_t(i)].Botoes,
                  (TBotoesMensagem{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}));
    }
}

TEST_F(PerdaConexao, NoEndsTheProgramWithoutReturning)
{
    Proxy->SetRefusing(true);
    Proxy->Cut();
    Servicos->Responde(false);
    bool voltou = false;
    try {
        ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (21)"));
        voltou = true;
    } catch (const EAplicacaoEncerrada &) {
    }
    EXPECT_FALSE(voltou);
    EXPECT_TRUE(Servicos->Encerrou());
    EXPECT_EQ(ContaPro(QStringLiteral("1 = 1")), 0);
}

// A timer may rewrite the shared text while the question is up. The retry runs the statement of
// the call, and the timer's statement is refused until the connection is back.
TEST_F(PerdaConexao, RetryRunsTheStatementOfTheCallNotTheSharedTextOfNow)
{
    Proxy->SetRefusing(true);
    Proxy->Cut();
    bool recusado = false;
    Servicos->Responde([&](const TChamadaUsuario &) {
        EXPECT_TRUE(TConexoes::GetInstance().ReconexaoEmAndamento());
        // What a mail poll would do meanwhile.
        LimpaComandoSQL();
        AdicionaComandoSQL(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (99)"));
        try {
            dmBase()->ExecQuery(F_DM()->TMP(), QString(), true);
        } catch (const EReconexaoEmAndamento &) {
            recusado = true;
        }
        EXPECT_THROW(ExecutaSQLTabela(QStringLiteral("PRO"), QString()), EReconexaoEmAndamento);
        EXPECT_THROW(dmBase()->OpenQuery(&F_DM()->TMP(), nullptr, true, QString(), true, -1), EReconexaoEmAndamento);
        Proxy->SetRefusing(false);
        return true;
    });
    ExecutaTexto(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (30)"));
    EXPECT_TRUE(recusado);
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 30")), 1);
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 99")), 0);
    EXPECT_EQ(TextoComandoSQL(), QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (99)"));
    EXPECT_FALSE(TConexoes::GetInstance().ReconexaoEmAndamento());
}

TEST_F(PerdaConexao, OpenQueryReconnectsAndOpens)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (40)")});
    Proxy->Cut();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT CODIGO FROM PRO"));
    dmBase()->OpenQuery(&F_DM()->Query(QStringLiteral("PRO")), &F_DM()->ClientDataSet(QStringLiteral("PROCDS")), true,
                        QString(), true, 50);
    EXPECT_EQ(F_DM()->ClientDataSet(QStringLiteral("PROCDS")).RecordCount(), 1);
    EXPECT_EQ(Servicos->Mensagens().size(), 1u);
}

// The client texts of a lost connection count in any letter case, also without an error code.
TEST_F(PerdaConexao, LostConnectionTextsWithoutCodeCount)
{
    ExecutaTexto(QStringLiteral("EXECUTE BLOCK AS BEGIN IF (GEN_ID(G_FALHA, 1) = 1) THEN EXCEPTION E_REDE; "
                                "INSERT INTO PRO (CODIGO) VALUES (50); END"));
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 50")), 1);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Texto, AvisoDesconexao);

    EXPECT_TRUE(ConexaoPerdida(Exception(QStringLiteral("x: Error writing data to the connection."))));
    EXPECT_TRUE(ConexaoPerdida(Exception(QStringLiteral("connection shutdown"))));
    EXPECT_TRUE(ConexaoPerdida(Exception(QStringLiteral("Connection lost to database"))));
    EXPECT_TRUE(ConexaoPerdida(Exception(QStringLiteral("ERROR READING DATA FROM THE CONNECTION"))));
    EXPECT_TRUE(ConexaoPerdida(Exception(QStringLiteral("Unknown ISC error 0"))));
    EXPECT_FALSE(ConexaoPerdida(Exception(QStringLiteral("Unknown ISC error 0")), false));
    EXPECT_FALSE(ConexaoPerdida(Exception(QStringLiteral("lock conflict on no wait transaction"))));
    EXPECT_TRUE(ConexaoPerdida(Fb::EFbError(QStringLiteral("?"), {{335544726, QStringLiteral("?"), {}}})));
    EXPECT_TRUE(ConexaoPerdida(Fb::EFbError(QStringLiteral("?"), {{335544856, QStringLiteral("?"), {}}})));
    EXPECT_FALSE(ConexaoPerdida(Fb::EFbError(QStringLiteral("?"), {{335544665, QStringLiteral("?"), {}}})));
}

// "Unknown ISC error 0" is a lost connection for the query API, an ordinary failure for the table
// executors.
TEST_F(PerdaConexao, UnknownIscErrorZeroDependsOnTheCaller)
{
    const QString bloco = QStringLiteral("EXECUTE BLOCK AS BEGIN IF (GEN_ID(G_FALHA, 1) = 1) THEN EXCEPTION E_ISC0; "
                                         "INSERT INTO PRO (CODIGO) VALUES (60); END");
    ExecutaTexto(bloco);
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 60")), 1);
    EXPECT_EQ(Servicos->Mensagens().size(), 1u);

    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("DELETE FROM PRO"), QStringLiteral("ALTER SEQUENCE G_FALHA RESTART WITH 0")});
    LimpaComandoSQL();
    AdicionaComandoSQL(bloco);
    try {
        ExecutaSQLTabela(QStringLiteral("PRO"), QString());
        FAIL();
    } catch (const EErroBanco &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Unknown ISC error 0")));
    }
    EXPECT_EQ(Servicos->Mensagens().size(), 1u) << "no notice this time";
    EXPECT_EQ(ContaPro(QStringLiteral("1 = 1")), 0);
}

TEST_F(PerdaConexao, TableExecutorReconnectsThroughTheServerTestAndRunsOnce)
{
    LimpaComandoSQL();
    AdicionaComandoSQL(BlocoLento(70));
    CortaAoExecutar(70);
    ExecutaSQLTabela(QStringLiteral("PRO"), QString());
    EXPECT_EQ(ContaPro(QStringLiteral("CODIGO = 70")), 1);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Texto, AvisoDesconexao);
    const QStringList log = LeLinhas(ArquivoLogErro());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log[0].contains(QStringLiteral(" T01 JOANA : PRO  Erro no EXECSQL: "))) << log[0].toStdString();
}

TEST_F(PerdaConexao, TableExecutorInsideTheCallersTransactionRaises)
{
    TDBXTransactionPtr t = F_DM()->IniciaTransacao(QString(), 0);
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("INSERT INTO PRO (CODIGO) VALUES (80)"));
    ExecutaSQLTabela(QStringLiteral("PRO"), QString());
    LimpaComandoSQL();
    AdicionaComandoSQL(BlocoLento(81));
    CortaAoExecutar(81);
    EXPECT_THROW(ExecutaSQLTabela(QStringLiteral("PRO"), QString()), EConexaoPerdida);
    EXPECT_EQ(ContaPro(QStringLiteral("1 = 1")), 0);
    EXPECT_THROW(F_DM()->CommitTransacao(t, QString()), ETransacaoNaoConcluida);
}

TEST_F(PerdaConexao, TableOpenerReconnectsAndOpens)
{
    Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("INSERT INTO PAR (EMPCODIGO) VALUES (1)")});
    Proxy->Cut();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT EMPCODIGO FROM PAR"));
    AbreSQLTabela(QStringLiteral("PAR"), QString());
    EXPECT_EQ(F_DM()->ClientDataSet(QStringLiteral("PARCDS")).RecordCount(), 1);
}

// A catalogue read on the connection's probe run: a link cut between two reads is a lost
// connection like any other; the user is told and the read runs again on the new attachment.
TEST_F(PerdaConexao, CatalogueReadOnTheProbeRunReconnectsAndRunsAgain)
{
    const QString sql = QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PRO'");
    TSQLQuery &q = dmBase()->TMP();
    LimpaComandoSQL();
    AdicionaComandoSQL(sql);
    ASSERT_EQ(dmBase()->AbreQueryLinhas(q, QString()).Rows.size(), 1u);
    TSQLConnection *c = dmBase()->GetConnection(QString());
    EXPECT_EQ(c->Sondagem().PreparedCount(), 1);
    EXPECT_TRUE(Servicos->Mensagens().empty());

    Proxy->Cut();
    LimpaComandoSQL();
    AdicionaComandoSQL(sql);
    const Fb::TFbResult r = dmBase()->AbreQueryLinhas(q, QString());
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(r.Rows[0][0].AsString().trimmed(), QStringLiteral("PRO"));
    const auto msgs = Servicos->Mensagens();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Texto, AvisoDesconexao);
    EXPECT_TRUE(c->Connected());
    EXPECT_FALSE(TConexoes::GetInstance().ReconexaoEmAndamento());
    EXPECT_EQ(LeLinhas(ArquivoLogErro()).filter(QStringLiteral(" : TMP  Erro no EXECSQL: ")).size(), 1);
}
