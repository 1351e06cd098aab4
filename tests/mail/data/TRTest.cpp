/*
 * Exercises TR, which locks a record by writing user, terminal, date and time into the TR column
 * of the row itself. Operation 1 takes or renews the lock, 2 releases it and 3 tells whether the
 * caller holds it. The fixture gives each test two free rows in TRT, and the tests write and read
 * stamps directly in the database, around TR, to set up a holder and to see what was stored.
 * Answers to the "locked by" question have to be queued before TR is called, because it asks
 * during the call.
 */
#include "Fb.Connection.h"
#include "MailDataFixture.h"
#include "Rtl.SysUtils.h"
#include "U_FUNCOES.TR.h"
#include "LinhaTest.h"
#include <chrono>
#include <thread>

// Row 1 is the one being locked; row 2 is there to show that a lock with a condition leaves other
// rows alone.
class TravaRegistro : public MailDbTest {
protected:
    void SetUp() override
    {
        MailDbTest::SetUp();
        ConfiguraGlobais();  // user JOANA at terminal T01
        // The table outlives a single test, so it is created once per process; a second CREATE
        // TABLE would fail.
        static bool criada = false;
        if (!criada) {
            Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("CREATE TABLE TRT (CONTROLE INTEGER NOT NULL PRIMARY KEY, "
                                                                "TR VARCHAR(45))")});
            criada = true;
        }
        // TR is left out of the inserts and so starts as NULL, which means free. Rebuilding both
        // rows keeps a stamp from reaching the next test.
        Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("DELETE FROM TRT"),
                                             QStringLiteral("INSERT INTO TRT (CONTROLE) VALUES (1)"),
                                             QStringLiteral("INSERT INTO TRT (CONTROLE) VALUES (2)")});
    }
    // A NULL stamp comes back as the text "<null>", which the tests compare with to recognise a
    // free row.
    QString Carimbo(int controle = 1) const
    {
        return Coluna(QStringLiteral("DADOS.FDB"),
                      QStringLiteral("SELECT TR FROM TRT WHERE CONTROLE = %1").arg(controle)).at(0);
    }
    // The text goes between quotes as it is, so it must not contain an apostrophe. An empty
    // QString stores '' and not NULL.
    void Carimba(const QString &tr, int controle = 1) const
    {
        Direto(QStringLiteral("DADOS.FDB"),
               {QStringLiteral("UPDATE TRT SET TR = '%1' WHERE CONTROLE = %2").arg(tr).arg(controle)});
    }
    static bool Trava(const QString &op = QStringLiteral("1"))
    {
        return TR(op, QStringLiteral("TRT"), QStringLiteral("CONTROLE = 1"), QString());
    }
    // Same date layout as in the stamp, so it can be compared with the part after user and
    // terminal.
    static QString Hoje() { return Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), Rtl::Now()); }
};

TEST_F(TravaRegistro, LockOfAFreeRowStampsUserTerminalDateAndTime)
{
    EXPECT_TRUE(Trava());
    const QString tr = Carimbo();
    EXPECT_TRUE(tr.startsWith(QStringLiteral("JOANA T01 ") + Hoje() + QLatin1Char(' '))) << tr.toStdString();
    // "JOANA T01 " takes 10 characters and date with time 19, so the stamp has 29 and fits the 45
    // of the column uncut.
    EXPECT_EQ(tr.size(), QStringLiteral("JOANA T01 dd/mm/yyyy hh:nn:ss").size());
    EXPECT_EQ(Carimbo(2), QStringLiteral("<null>")) << "only the row of the condition";
    EXPECT_TRUE(Servicos->Mensagens().empty());
    // Asking with operation 3 confirms that the new stamp is recognised as the caller's own.
    EXPECT_TRUE(Trava(QStringLiteral("3")));
}

TEST_F(TravaRegistro, EmptyStampCountsAsFree)
{
    // Stores '' where the fixture left NULL; both have to count as free.
    Carimba(QString());
    EXPECT_TRUE(Trava());
    EXPECT_TRUE(Carimbo().startsWith(QStringLiteral("JOANA T01 ")));
}

// A stamp left behind by a program that ended: its own holder takes it again with a fresh time.
TEST_F(TravaRegistro, StaleOwnLockIsRenewed)
{
    Carimba(QStringLiteral("JOANA T01 01/01/2020 08:00:00"));
    EXPECT_TRUE(Trava());
    // Today's date proves that the stamp was written again, since the old one also begins with
    // JOANA T01.
    EXPECT_TRUE(Carimbo().startsWith(QStringLiteral("JOANA T01 ") + Hoje())) << Carimbo().toStdString();
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

TEST_F(TravaRegistro, SomebodyElsesLockAsksUntilNao)
{
    const QString dono = QStringLiteral("PEDRO T02 01/01/2020 08:00:00");
    Carimba(dono);
    // Each answer serves one question. After Sim the row is tried again, is still PEDRO's and the
    // question returns; Não then ends the call with false. Hence two messages.
    Servicos->Responde(true);   // Sim: persist, still locked
    Servicos->Responde(false);  // Não
    EXPECT_FALSE(Trava());
    ASSERT_EQ(Servicos->Mensagens().size(), 2u);
    const TChamadaUsuario m = Servicos->Mensagens().at(0);
    EXPECT_EQ(m.Texto, QStringLiteral("Registro da tabela TRT esta travado por: ") + dono +
                           QStringLiteral("\rClique em [Sim] para persistir..."));
    EXPECT_EQ(m.Titulo, QStringLiteral("Alerta do sistema"));
    EXPECT_EQ(m.Especie, QLatin1Char('I'));
    EXPECT_EQ(m.Botoes, (TBotoesMensagem{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}));
    // Neither the retry nor giving up may touch the holder's stamp.
    EXPECT_EQ(Carimbo(), dono);
}

TEST_F(TravaRegistro, PersistingTakesTheRowOnceReleased)
{
    Carimba(QStringLiteral("PEDRO T02 01/01/2020 08:00:00"));
    // The answer is computed while TR is waiting for it: the row is freed first and Sim returned
    // after, so the next attempt finds TR NULL and stamps it.
    Servicos->Responde([this](const TChamadaUsuario &) {
        Direto(QStringLiteral("DADOS.FDB"), {QStringLiteral("UPDATE TRT SET TR = NULL WHERE CONTROLE = 1")});
        return true;
    });
    EXPECT_TRUE(Trava());
    EXPECT_TRUE(Carimbo().startsWith(QStringLiteral("JOANA T01 ")));
}

// The holder's user and terminal must match whole: a stamp that merely contains "user terminal"
// belongs to somebody else.
TEST_F(TravaRegistro, OwnLockNeedsUserAndTerminalAtTheStart)
{
    // Short names chosen so that they occur inside others: "ANA T1" is also the beginning of "ANA
    // T10" and the end of "JOANA T1". Only a comparison from the first character up to the blank
    // after the terminal tells them apart.
    Variaveis().NomeUsuario = QStringLiteral("ANA");
    Variaveis().Terminal = QStringLiteral("T1");
    const struct {
        const char *Carimbo;
        bool Propria;
    } casos[] = {
        {"ANA T1 10/12/2026 09:00:00", true},
        {"ANA T10 10/12/2026 09:00:00", false},
        {"JOANA T1 10/12/2026 09:00:00", false},
        {"ANA T2 10/12/2026 09:00:00", false},
        {"XANA T1 10/12/2026 09:00:00", false},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Carimbo, [&] {
        Carimba(QString::fromLatin1(c.Carimbo));
        // The check on the text alone and operation 3, which goes through the row, must agree.
        EXPECT_EQ(TravaPropria(QString::fromLatin1(c.Carimbo)), c.Propria);
        EXPECT_EQ(Trava(QStringLiteral("3")), c.Propria);
        // Only a foreign stamp raises the question, so an answer is queued only then; an unused
        // one would be left over for a later case.
        if (!c.Propria)
            Servicos->Responde(false);
        // Messages are not cleared between cases, so the growth is measured: none for an own lock,
        // one for somebody else's.
        const size_t antes = Servicos->Mensagens().size();
        EXPECT_EQ(Trava(), c.Propria);
        EXPECT_EQ(Servicos->Mensagens().size(), antes + (c.Propria ? 0 : 1));
        if (c.Propria)
            EXPECT_TRUE(Carimbo().startsWith(QStringLiteral("ANA T1 "))) << "renewed";
        else
            EXPECT_EQ(Carimbo(), QString::fromLatin1(c.Carimbo)) << "left alone";
    });
}

TEST_F(TravaRegistro, SameUserAtAnotherTerminalIsSomebodyElse)
{
    // The user is the same and only the terminal differs, which is enough to make it a foreign
    // lock.
    Carimba(QStringLiteral("JOANA T02 10/12/2026 09:00:00"));
    Servicos->Responde(false);
    EXPECT_FALSE(Trava());
    EXPECT_EQ(Servicos->Mensagens().size(), 1u);
}

TEST_F(TravaRegistro, LongUserAndTerminalAreCutAt45)
{
    // User (26), blank, terminal (14) and blank take 42 characters. With 19 for date and time the
    // stamp would have 61, so only the first 3 of the date fit into 45.
    Variaveis().NomeUsuario = QStringLiteral("MARIA APARECIDA DOS SANTOS");
    Variaveis().Terminal = QStringLiteral("TERMINAL-CAIXA");
    EXPECT_TRUE(Trava());
    const QString tr = Carimbo();
    EXPECT_EQ(tr.size(), 45);
    EXPECT_TRUE(tr.startsWith(QStringLiteral("MARIA APARECIDA DOS SANTOS TERMINAL-CAIXA ")));
    // The cut falls in the date and leaves user and terminal whole, so the lock is still
    // recognised and can be renewed.
    EXPECT_TRUE(Trava(QStringLiteral("3")));
    EXPECT_TRUE(Trava()) << "renewed";
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

TEST_F(TravaRegistro, ConditionsAndOperations)
{
    // The blanks around the operation are ignored. A condition that finds no row counts as
    // success, so true does not prove that a stamp was written.
    EXPECT_TRUE(TR(QStringLiteral(" 1 "), QStringLiteral("TRT"), QStringLiteral("CONTROLE = 99"), QString()))
        << "no row: nothing to lock";
    // A condition of blanks only means no condition: both rows get the stamp.
    EXPECT_TRUE(TR(QStringLiteral(" 1 "), QStringLiteral("TRT"), QStringLiteral("  "), QString())) << "whole table";
    EXPECT_TRUE(Carimbo(1).startsWith(QStringLiteral("JOANA T01 ")));
    EXPECT_TRUE(Carimbo(2).startsWith(QStringLiteral("JOANA T01 ")));
    EXPECT_TRUE(Servicos->Mensagens().empty());

    // An operation outside the known ones returns false and shows the parameters it received,
    // without raising.
    EXPECT_FALSE(TR(QStringLiteral("4"), QStringLiteral("TRT"), QStringLiteral("CONTROLE = 1"), QString()));
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    const TChamadaUsuario m = Servicos->Mensagens().at(0);
    EXPECT_EQ(m.Texto, QStringLiteral("Erro na passagem de parametros da função TR\rTabela: TRT\rParâmetro: 4\r"
                                      "Instrução: CONTROLE = 1\rFavor contactar a equipe de suporte do sistema"));
    EXPECT_EQ(m.Titulo, QStringLiteral("Alerta do sistema"));
    EXPECT_EQ(m.Especie, QLatin1Char('E'));
}

TEST_F(TravaRegistro, Unlock)
{
    // Releasing a row that nobody holds gives false but shows nothing; false with a message is
    // kept for a row held by somebody else.
    EXPECT_FALSE(Trava(QStringLiteral("2"))) << "a free row";
    EXPECT_TRUE(Servicos->Mensagens().empty());

    Carimba(QStringLiteral("PEDRO T02 10/12/2026 09:00:00"));
    EXPECT_FALSE(Trava(QStringLiteral("2")));
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens().at(0).Texto,
              QStringLiteral("Ocorreu um problema ao destravar um registro da tabela: TRT\r"
                             "Esta travado por: PEDRO T02 10/12/2026 09:00:00"));
    // A refused release leaves the other holder's stamp in place.
    EXPECT_EQ(Carimbo(), QStringLiteral("PEDRO T02 10/12/2026 09:00:00"));

    Carimba(QStringLiteral("JOANA T01 10/12/2026 09:00:00"));
    EXPECT_TRUE(Trava(QStringLiteral("2")));
    // Release writes NULL, after which operation 3 no longer sees a lock.
    EXPECT_EQ(Carimbo(), QStringLiteral("<null>"));
    EXPECT_FALSE(Trava(QStringLiteral("3")));
}

TEST_F(TravaRegistro, FailuresOfTheLockAreShown)
{
    // Locking catches the database error, shows it with table, condition and reason, and returns
    // false.
    EXPECT_FALSE(TR(QStringLiteral("1"), QStringLiteral("SEM_TABELA"), QStringLiteral("CONTROLE = 1"), QString()));
    ASSERT_FALSE(Servicos->Mensagens().empty());
    const TChamadaUsuario m = Servicos->Mensagens().back();
    EXPECT_TRUE(m.Texto.startsWith(QStringLiteral("Erro ao travar um registro na tabela: SEM_TABELA\r"
                                                  "Instrução: CONTROLE = 1\rMotivo: ")))
        << m.Texto.toStdString();
    EXPECT_EQ(m.Titulo, QStringLiteral("Alerta"));
    // Operation 3 lets the same error out as an exception, so a caller that only asks must be
    // ready for it.
    EXPECT_THROW(TR(QStringLiteral("3"), QStringLiteral("SEM_TABELA"), QString(), QString()), Exception);
}

// Two terminals stamp the same free row at once: the other terminal's update is waiting to commit
// when this one stamps. This one must end in the "locked by" question, not in an error.
TEST_F(TravaRegistro, ConcurrentStampLosesToTheOtherTerminal)
{
    ASSERT_TRUE(Trava(QStringLiteral("2")) == false);
    Fb::TFbConnectOptions o;
    o.Database = Servidor->Connection(CaminhoDados() + QStringLiteral("DADOS.FDB"));
    o.UserName = QStringLiteral("SYSDBA");
    o.Password = Servidor->Password;
    // A separate connection with its own transaction plays the other terminal.
    Fb::TFbConnection outro(o);
    outro.StartTransaction();
    const QString dono = QStringLiteral("PEDRO T02 ") + Hoje() + QStringLiteral(" 09:00:00");
    // Left uncommitted: the row is changed but this terminal cannot see it yet, so its own update
    // has to wait. The count of 1 proves that the row was free and was really taken.
    EXPECT_EQ(outro.ExecSQL(QStringLiteral("UPDATE TRT SET TR = '") + dono +
                            QStringLiteral("' WHERE ((TR IS NULL) OR (TR = '')) AND CONTROLE = 1")),
              1);
    // The other terminal commits once this one's update waits on its lock.
    std::thread confirma([this, &outro] {
        // Looks for an active statement of another connection that contains UPDATE TRT. The
        // polling connection is excluded because the text of this very query contains those words
        // and would match itself.
        const QString esperando = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                                 "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'UPDATE TRT'");
        // Sleeps at most 3000 times 10 ms, about 30 seconds, and then commits anyway, so Trava is
        // not left waiting on the row for good.
        for (int i = 0; i < 3000 && Coluna(QStringLiteral("DADOS.FDB"), esperando).at(0) == QLatin1String("0"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        outro.Commit();
    });
    // Queued before the call, as the question comes up while Trava is still running.
    Servicos->Responde(false);
    const bool travou = Trava();
    // Joined before any check: a failing ASSERT returns at once, and destroying a thread that is
    // still joinable terminates the process.
    confirma.join();
    EXPECT_FALSE(travou);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens().at(0).Texto, QStringLiteral("Registro da tabela TRT esta travado por: ") + dono +
                                                     QStringLiteral("\rClique em [Sim] para persistir..."));
    EXPECT_EQ(Carimbo(), dono);
}
