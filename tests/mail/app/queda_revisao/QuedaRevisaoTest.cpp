// The mail program as a user meets it when its Firebird server goes away, or when two users meet on
// the same rows: the reader, the composer, the search, the supervisor's authorisation, the lock.
#include "CorreioAppFixture.h"

#include "ComboBoxVyr.h"
#include "Fb.Connection.h"
#include "Rtl.SysUtils.h"
#include "UAutSenha.h"
#include "UCORREIO.h"
#include "UCORREIOLOC.h"
#include "UCORREIOVER.h"
#include "U_DMZ.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.TR.h"
#include "Ui.Messages.h"
#include "USplash.h"
#include "UiTest.h"
#include "uAtualizadorErp.h"
#include "uDmBase.h"
#include "u_DmLog.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest/QTest>
#include <chrono>
#include <thread>

namespace {


// Made once per program: an insert into CORREIO or LOG titled LENTO counts its runs and, while
// another terminal holds row 1 of TRAVA_LENTO, waits on the server for it; the commit of its
// transaction counts itself and waits the same way on row 2. So the link is cut at a moment the
// server shows (the statement running, the commit begun) and cannot yet have passed. A wait that
// times out, or meets another waiter's update, is only waited again.
bool &GatilhosProntos()
{
    static bool p = false;
    return p;
}

QString EsperaTrava(int linha)
{
    return QStringLiteral("WHILE (1 = 1) DO BEGIN "
                          "IN AUTONOMOUS TRANSACTION DO UPDATE TRAVA_LENTO SET N = N + 1 WHERE ID = %1; LEAVE; "
                          "WHEN GDSCODE lock_timeout, GDSCODE lock_conflict, GDSCODE deadlock, GDSCODE update_conflict "
                          "DO BEGIN END END")
        .arg(linha);
}

QString GatilhoLento(const QString &tabela, const QString &campo)
{
    return QStringLiteral("CREATE TRIGGER %1_LENTO FOR %1 ACTIVE BEFORE INSERT POSITION 5 AS DECLARE N BIGINT; "
                          "BEGIN IF (NEW.%2 = 'LENTO') THEN BEGIN N = GEN_ID(SEQ_TENTATIVAS, 1); "
                          "N = RDB$SET_CONTEXT('USER_TRANSACTION', 'LENTO', '1'); %3 END END")
        .arg(tabela, campo, EsperaTrava(1));
}

QString GatilhoCommitLento()
{
    return QStringLiteral("CREATE TRIGGER COMMIT_LENTO ACTIVE ON TRANSACTION COMMIT AS DECLARE N BIGINT; "
                          "BEGIN IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'LENTO') = '1') THEN BEGIN "
                          "N = GEN_ID(SEQ_COMMITS, 1); %1 END END")
        .arg(EsperaTrava(2));
}

class Queda : public CorreioAppTest {
protected:
    void SetUp() override
    {
        CorreioAppTest::SetUp();
        if (HasFatalFailure()) return;
        if (!GatilhosProntos()) {
            Log({QStringLiteral("CREATE SEQUENCE SEQ_TENTATIVAS"), QStringLiteral("CREATE SEQUENCE SEQ_COMMITS"),
                 QStringLiteral("CREATE TABLE TRAVA_LENTO (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)"),
                 QStringLiteral("INSERT INTO TRAVA_LENTO VALUES (1, 0)"), QStringLiteral("INSERT INTO TRAVA_LENTO VALUES (2, 0)"),
                 GatilhoLento(QStringLiteral("CORREIO"), QStringLiteral("TITULO")),
                 GatilhoLento(QStringLiteral("LOG"), QStringLiteral("TEXTOLOG")), GatilhoCommitLento()});
            GatilhosProntos() = true;
        }
        Log({QStringLiteral("ALTER SEQUENCE SEQ_TENTATIVAS RESTART WITH 0"), QStringLiteral("ALTER SEQUENCE SEQ_COMMITS RESTART WITH 0"),
             QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0")});
        Principal({QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, FORMULARIO, TIPOACESSO, IMPRESSAO, EXCEL) "
                                  "VALUES (1, 'G1', 'FCORREIO', 'TOTAL', 'SIM', 'SIM')")});
        Variaveis().Terminal = QStringLiteral("T01");
        Ui::SetMessageService(Caixas);
    }
    void TearDown() override
    {
        EsperaCorte();
        FTrava.reset();
        Ui::SetMessageService(nullptr);
        CorreioAppTest::TearDown();
    }

    // Another terminal's attachment, straight to the server (not through the proxy).
    std::vector<QString> OutroTerminal(const QString &banco, const QString &sql) const
    {
        return TestFb::QueryColumn(Servidor->Connection(PastaErp() + banco), sql, Servidor->Password);
    }
    void OutroTerminalExecuta(const QString &banco, const QString &sql) const
    {
        TestFb::Exec(Servidor->Connection(PastaErp() + banco), {sql}, Servidor->Password);
    }
    std::vector<QString> Textos() const
    {
        std::vector<QString> r;
        for (const auto &m : Servicos->Mensagens()) r.push_back(m.Texto);
        return r;
    }
    int Tentativas() const
    {
        return OutroTerminal(QStringLiteral("ERPLOG.FDB"), QStringLiteral("SELECT GEN_ID(SEQ_TENTATIVAS, 0) FROM RDB$DATABASE"))
            .at(0).toInt();
    }

    // Another terminal's transaction holds row `linha` of TRAVA_LENTO until the watcher lets go.
    void Trava(int linha)
    {
        EsperaCorte();
        Fb::TFbConnectOptions o;
        o.Database = Servidor->Connection(PastaErp() + QStringLiteral("ERPLOG.FDB"));
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = Servidor->Password;
        FTrava = std::make_unique<Fb::TFbConnection>(o);
        FTrava->StartTransaction();
        FTrava->ExecSQL(QStringLiteral("UPDATE TRAVA_LENTO SET N = N + 1 WHERE ID = %1").arg(linha));
    }
    std::function<std::vector<QString>(const QString &)> ConsultaLog() const
    {
        return [this](const QString &sql) { return OutroTerminal(QStringLiteral("ERPLOG.FDB"), sql); };
    }

    enum class TCorte { Antes, Parado, DuranteAGravacao, DuranteOCommit, AposOCommit };
    // Arranges how the link goes: all links before the action (a restart), the server away until
    // the user has asked twice, while the server runs the slow insert into `tabela`, while its
    // commit still waits (lost on the way: the server goes on with it, and it lands only once the
    // program is back on a new attachment), or once the server has committed it, before its answer
    // reaches the program.
    void Prepara(TCorte corte, const QString &tabela = QStringLiteral("CORREIO"))
    {
        switch (corte) {
        case TCorte::Antes:
            Proxy->Cut();
            break;
        case TCorte::Parado:
            Proxy->SetRefusing(true);
            Proxy->Cut();
            Servicos->Responde(true);  // still away: asked again
            Servicos->Responde([this](const TChamadaUsuario &) {
                Proxy->SetRefusing(false);
                return true;
            });
            break;
        case TCorte::DuranteAGravacao:
            Trava(1);
            CortaAoExecutar(ConsultaLog(), QStringLiteral("INSERT INTO ") + tabela, [this] { FTrava->Rollback(); });
            break;
        case TCorte::DuranteOCommit:
            Trava(2);
            AoVerNoServidor(
                ConsultaLog(), QStringLiteral("SELECT GEN_ID(SEQ_COMMITS, 0) FROM RDB$DATABASE"),
                [this] {
                    // The program's next attachment comes after every one there is now.
                    const QString ultima =
                        OutroTerminal(QStringLiteral("ERPLOG.FDB"),
                                      QStringLiteral("SELECT MAX(MON$ATTACHMENT_ID) FROM MON$ATTACHMENTS "
                                                     "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                            .at(0);
                    Proxy->CutClients();
                    // Let go once the program is back and past the moment it decides: seen on its
                    // new attachment waiting for the lost one to end (looking at the server's
                    // attachments), or running the work again. Merely attached is too early: a
                    // program that asked straight away could still find the commit landed.
                    const QString deVolta =
                        QStringLiteral("SELECT IIF(GEN_ID(SEQ_TENTATIVAS, 0) > 1 OR EXISTS(SELECT 1 FROM MON$STATEMENTS "
                                       "WHERE MON$ATTACHMENT_ID > %1 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                       "AND MON$SQL_TEXT CONTAINING 'MON$ATTACHMENTS'), 1, 0) FROM RDB$DATABASE")
                            .arg(ultima);
                    for (int i = 0; i < 3000; ++i) {
                        if (OutroTerminal(QStringLiteral("ERPLOG.FDB"), deVolta).at(0) != QLatin1String("0")) break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                },
                [this] { FTrava->Rollback(); });
            break;
        case TCorte::AposOCommit:
            Trava(2);
            AoVerNoServidor(
                ConsultaLog(), QStringLiteral("SELECT GEN_ID(SEQ_COMMITS, 0) FROM RDB$DATABASE"),
                [this] { Proxy->CutOnNextServerData(); }, [this] { FTrava->Rollback(); });
            break;
        }
    }

    std::shared_ptr<Ui::TScriptedMessageService> Caixas = std::make_shared<Ui::TScriptedMessageService>();
    std::unique_ptr<Fb::TFbConnection> FTrava;
};

// ---- reader ----------------------------------------------------------------------------------

// The server restarts while a message is on the screen: "Estou ciente" tells the user once, marks
// the message read, and the next message shows without a second notice (its reading of the main
// database finds its link brought back with the log database's).
TEST_F(Queda, AcknowledgingAcrossARestartTellsOnceAndMarksTheMessageOnce)
{
    const int a = Semeia(QStringLiteral("PRIMEIRA"), QStringLiteral("um"));
    const int b = Semeia(QStringLiteral("SEGUNDA"), QStringLiteral("dois"));
    TFCORREIOVER leitor;
    Carrega(leitor, QStringLiteral("PARAUSRNOME = 'ANA'"));
    leitor.show();
    QApplication::processEvents();
    ASSERT_EQ(Controles(leitor), (std::vector<int>{a, b}));
    Prepara(TCorte::Antes);
    Servicos->Chamadas.clear();
    leitor.BOTAOCIENTE->click();
    EXPECT_EQ(Textos(), std::vector<QString>{AvisoDesconexao});
    EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
    EXPECT_EQ(Controles(leitor), std::vector<int>{b});
    EXPECT_EQ(leitor.lblTITULO->text(), QStringLiteral("SEGUNDA"));
    EXPECT_TRUE(leitor.BOTAORESPONDER->isEnabled());  // the main database answered
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT CONTROLE || ' ' || IDLIDA || ' ' || IIF(IDDATA IS NULL, '-', 'D') "
                                       "FROM CORREIO ORDER BY CONTROLE")),
              (std::vector<QString>{QStringLiteral("%1 LIDA D").arg(a), QStringLiteral("%1 NAO LIDA -").arg(b)}));
}

// The same message read at another terminal (or in the other reader) meanwhile: acknowledging it
// again keeps the time it was read, and postponing it does not make it unread again.
TEST_F(Queda, AMessageReadElsewhereStaysReadAsItWas)
{
    struct TCaso {
        const char *Descricao;
        bool Adia;
    };
    for (const TCaso &caso : {TCaso{"acknowledged", false}, TCaso{"postponed", true}}) TestLinha::Rodar(caso.Descricao, [&] {
        Log({QStringLiteral("DELETE FROM CORREIO")});
        const int a = Semeia(QStringLiteral("DUAS VEZES"), QStringLiteral("texto"));
        TFCORREIOVER leitor;
        Carrega(leitor, QStringLiteral("PARAUSRNOME = 'ANA'"));
        leitor.show();
        QApplication::processEvents();
        OutroTerminalExecuta(QStringLiteral("ERPLOG.FDB"),
                             QStringLiteral("UPDATE CORREIO SET IDLIDA = 'LIDA', IDDATA = '2026-12-01', IDHORA = '09:00:00', "
                                            "PROVERDATAHORA = '2026-12-01 08:00:00' WHERE CONTROLE = %1")
                                 .arg(a));
        if (caso.Adia) leitor.AdiarLeitura(15);
        else leitor.BOTAOCIENTE->click();
        EXPECT_TRUE(Controles(leitor).empty());
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT IDLIDA || ' ' || IDDATA || ' ' || IDHORA || ' ' || PROVERDATAHORA "
                                           "FROM CORREIO")),
                  std::vector<QString>{QStringLiteral("LIDA 2026-12-01 09:00:00 2026-12-01 08:00:00.0000")});
    });
}

// The forms' second connection to the main database (their look-ups) went with the server too: it
// comes back with the others, so that the first look-up after the notice says nothing more.
TEST_F(Queda, TheFormsSecondConnectionComesBackWithTheOthers)
{
    TF_DMZ dmz;
    ASSERT_TRUE(dmz.ConectaBanco());
    Prepara(TCorte::Antes);
    Servicos->Chamadas.clear();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT COUNT(*) FROM USR"));
    dmBase()->OpenQuery(&F_DM()->TMP(), &F_DM()->TMPCDS(), true, Variaveis().BancoDados, true, -1);
    SQLDMZ()->Clear();
    SQLDMZ()->Add(QStringLiteral("SELECT NOME FROM USR ORDER BY NOME"));
    SQLDMZ()->Open(dmz.TMP);
    EXPECT_EQ(Textos(), std::vector<QString>{AvisoDesconexao});
    EXPECT_EQ(dmz.TMP.RecordCount(), 2);
}

// ---- composer --------------------------------------------------------------------------------

// A long message sent while the server goes away, at each moment it can go: the user reads the
// program's notice (and its question while the server stays away) once, the text stays until the
// message is written, and it is written once, also when the commit reached the server before the
// link went.
TEST_F(Queda, ALongMessageSentWhileTheServerGoesAwayIsWrittenOnce)
{
    struct TCaso {
        const char *Descricao;
        TCorte Corte;
        std::vector<QString> Mensagens;
        int Tentativas;  // runs of the insert on the server, the lost ones included
    };
    const TCaso casos[] = {
        {"restarted while the message was typed", TCorte::Antes, {AvisoDesconexao}, 1},
        {"away until asked twice", TCorte::Parado, {AvisoDesconexao, PerguntaReconexao, PerguntaReconexao}, 1},
        {"link gone while the server writes the row", TCorte::DuranteAGravacao, {AvisoDesconexao}, 2},
        {"link gone while the commit still waits", TCorte::DuranteOCommit, {AvisoDesconexao}, 1},
    };
    QString corpo;
    for (int i = 0; i < 200; ++i) corpo += QStringLiteral("Linha %1 de um recado longo, escrito com calma.\n").arg(i);
    corpo.chop(1);
    for (const TCaso &caso : casos) TestLinha::Rodar(caso.Descricao, [&] {
        Log({QStringLiteral("DELETE FROM CORREIO"), QStringLiteral("ALTER SEQUENCE SEQ_TENTATIVAS RESTART WITH 0"),
             QStringLiteral("ALTER SEQUENCE SEQ_COMMITS RESTART WITH 0")});
        Servicos->Chamadas.clear();
        auto *f = new TFCORREIO;
        f->show();
        QCoreApplication::sendPostedEvents(f, 0);
        f->EDITCONTROLEEnter();
        f->EDITCONTROLEExit();
        f->EDITPARAUSRNOME->setText(QStringLiteral("BETO"));
        f->EDITTITULO->setText(QStringLiteral("LENTO"));
        f->redtOBSERVACOES2->setPlainText(corpo);
        Prepara(caso.Corte);
        f->BOTAOGRAVAR->click();
        EsperaCorte();
        EXPECT_EQ(Textos(), caso.Mensagens);
        EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT PARAUSRNOME || ' ' || DEUSRNOME || ' ' || TITULO FROM CORREIO")),
                  std::vector<QString>{QStringLiteral("BETO ANA LENTO")});
        // the whole text, its lines ended as the body's plain text ends them
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT OBSERVACOES FROM CORREIO")).at(0).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  corpo);
        EXPECT_EQ(Tentativas(), caso.Tentativas);
        // written: the form is back to empty
        EXPECT_TRUE(f->redtOBSERVACOES2->toPlainText().isEmpty());
        EXPECT_FALSE(f->WINCLUSAO);
        delete f;
    });
}

// The commit of a save reached the server and only its answer was lost: once the server is back
// the work is not done a second time. (Here the work lands through another terminal's attachment
// before the link goes, which is what the server sees in that case.)
TEST_F(Queda, WorkWhoseCommitGotThroughIsNotDoneAgain)
{
    struct TCaso {
        const char *Descricao;
        bool Gravado;  // what the check finds
        int Vezes, Linhas;
    };
    for (const TCaso &caso : {TCaso{"landed", true, 1, 1}, TCaso{"lost", false, 2, 2}}) TestLinha::Rodar(caso.Descricao, [&] {
        Log({QStringLiteral("DELETE FROM CORREIO")});
        Servicos->Chamadas.clear();
        int vezes = 0;
        GravaUmaVezComReconexao(
            *dmLog(), Variaveis().BancoLog,
            [&] {
                ++vezes;
                OutroTerminalExecuta(QStringLiteral("ERPLOG.FDB"),
                                     QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, TITULO) VALUES (1, 0, 'UMA')"));
                if (vezes == 1) {
                    Proxy->Cut();
                    LimpaComandoSQL();
                    AdicionaComandoSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
                    dmLog()->OpenQuery(&dmLog()->TMP(), &dmLog()->TMPCDS(), true, Variaveis().BancoLog, true, -1);
                }
            },
            [&] { return caso.Gravado; });
        EXPECT_EQ(vezes, caso.Vezes);
        EXPECT_EQ(Textos(), std::vector<QString>{AvisoDesconexao});
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT COUNT(*) FROM CORREIO")).at(0).toInt(), caso.Linhas);
        EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
    });
}

// ---- search ----------------------------------------------------------------------------------

TEST_F(Queda, ASearchAcrossARestartTellsOnceAndShowsTheMail)
{
    const int a = Semeia(QStringLiteral("ACHAR ESTA"), QStringLiteral("texto"));
    Semeia(QStringLiteral("OUTRA"), QStringLiteral("texto"));
    auto *f = new TFCORREIOLOC;
    f->show();
    QApplication::processEvents();
    f->cbbFiltro->setCurrentText(QStringLiteral("TITULO"));
    f->cbbPeriodo->setCurrentText(QStringLiteral("TODOS"));
    f->Edit1->setText(QStringLiteral("ACHAR"));
    Prepara(TCorte::Antes);
    Servicos->Chamadas.clear();
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    EXPECT_EQ(Textos(), std::vector<QString>{AvisoDesconexao});
    EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    ASSERT_TRUE(cds.Active());
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CONTROLE")).AsInteger(), a);
    f->close();
    QApplication::processEvents();
}

// ---- supervisor authorisation ----------------------------------------------------------------

class QuedaAutorizacao : public Queda {
protected:
    void SetUp() override
    {
        Queda::SetUp();
        if (HasFatalFailure()) return;
        Variaveis().ChaveSenha = QStringLiteral("CHAVE-DE-TESTE");
        Principal({QStringLiteral("INSERT INTO AUT (CODIGO, EMPCODIGO, NOME, SENHA, STATUS) VALUES (1, 1, 'BRUNO', %1, 'ATIVO')")
                       .arg(Rtl::QuotedStr(EmbaralhaSenha(QStringLiteral("SENHA1"), Variaveis().ChaveSenha))),
                   QStringLiteral("INSERT INTO AUTP (AUTCODIGO, EMPCODIGO, FORMULARIO) VALUES (1, 1, 'FCORREIO')")});
    }
};

// The link goes right after the supervisor's grant, as the message is deleted: the user is told
// once, and the message is gone.
TEST_F(QuedaAutorizacao, DeletingAsTheLinkGoesTellsOnceAndDeletes)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, PRIORIDADE, IDLIDA) "
                        "VALUES (1, 5, 'BETO', 'ANA', 'ANTIGA', 'ALTA', 'NAO LIDA')")});
    auto *f = new TFCORREIO;
    f->show();
    QCoreApplication::sendPostedEvents(f, 0);
    f->EDITCONTROLEEnter();
    f->EDITCONTROLE->setText(QStringLiteral("5"));
    f->EDITCONTROLEExit();
    ASSERT_TRUE(f->BOTAOEXCLUIR->isEnabled());
    Caixas->Answer(Ui::mrYes);
    Servicos->Chamadas.clear();
    TestUi::TModalScript roteiro;
    roteiro.On<TFAutSenha>([&](TFAutSenha &a) {
        a.editNOME->setCurrentText(QStringLiteral("BRUNO"));
        a.editSENHA->insert(QStringLiteral("SENHA1"));
        a.BotaoCONFORMAR->click();
        Prepara(TCorte::Antes);  // granted: the link goes before the message is deleted
    });
    f->BOTAOEXCLUIRClick();
    EXPECT_EQ(roteiro.Shown(), std::vector<QString>{QStringLiteral("TFAutSenha")});
    EXPECT_EQ(Textos(), std::vector<QString>{AvisoDesconexao});
    ASSERT_EQ(Caixas->Count(), 1);  // the confirmation, nothing else
    EXPECT_EQ(Caixas->Shown()[0].Text, QStringLiteral("Confirma a exclusão do registro?"));
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT COUNT(*) FROM CORREIO")).at(0), QStringLiteral("0"));
    EXPECT_TRUE(f->ControleTravado().isEmpty());
    delete f;
}

// The supervisor authorises while the server goes away: one notice, the grant logged once and
// honoured, its alert mailed once; also when the grant was stored and only the answer was lost.
TEST_F(QuedaAutorizacao, AGrantGivenWhileTheServerGoesAwayIsLoggedOnce)
{
    struct TCaso {
        const char *Descricao;
        TCorte Corte;
        int Tentativas;
    };
    const TCaso casos[] = {{"restarted before the grant", TCorte::Antes, 1},
                           {"link gone while the server logs it", TCorte::DuranteAGravacao, 2},
                           {"link gone while the commit still waits", TCorte::DuranteOCommit, 1},
                           {"link gone once the grant is stored", TCorte::AposOCommit, 1}};
    for (const TCaso &caso : casos) TestLinha::Rodar(caso.Descricao, [&] {
        Log({QStringLiteral("DELETE FROM LOG"), QStringLiteral("DELETE FROM CORREIO"),
             QStringLiteral("ALTER SEQUENCE SEQ_TENTATIVAS RESTART WITH 0"), QStringLiteral("ALTER SEQUENCE SEQ_COMMITS RESTART WITH 0")});
        Servicos->Chamadas.clear();
        bool fechou = false;
        TestUi::TModalScript roteiro;
        roteiro.On<TFAutSenha>([&](TFAutSenha &f) {
            f.editNOME->setCurrentText(QStringLiteral("BRUNO"));
            f.editSENHA->insert(QStringLiteral("SENHA1"));
            Prepara(caso.Corte, QStringLiteral("LOG"));
            f.BotaoCONFORMAR->click();
            fechou = !f.isVisible() || f.result() == QDialog::Accepted;
        });
        EXPECT_TRUE(SolicitaAutorizacao(TTipoAutorizacao::taExlusao, QStringLiteral("FCORREIO"), QStringLiteral("LENTO"),
                                        QStringLiteral(" Excluido correio interno X"), {}, 0, {}, clBtnFace, false, {},
                                        QStringLiteral("BETO")));
        EsperaCorte();
        EXPECT_TRUE(fechou);
        EXPECT_EQ(Textos(), std::vector<QString>{AvisoDesconexao});
        EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT TABELA || ' ' || USRNOME || ' ' || USRNOMEAUT FROM LOG")),
                  std::vector<QString>{QStringLiteral("FCORREIO ANA BRUNO")});
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT DEUSRNOME || ' ' || PARAUSRNOME || ' ' || TITULO FROM CORREIO")),
                  std::vector<QString>{QStringLiteral("ERPQUVA BETO Alerta de autorização: Exclusão ")});
        EXPECT_EQ(Tentativas(), caso.Tentativas);
    });
}

// ---- record lock -----------------------------------------------------------------------------

// A user holds a message on the composer; another terminal asking for it hears who holds it, in
// the lock's own words. The holder's link then goes: the stamp stays (nothing expires), and once
// the holder reconnects (told once) and lets go, the other terminal gets it.
TEST_F(Queda, ALockHeldByAUserWhoLosesTheLinkStaysUntilReleased)
{
    const int a = Semeia(QStringLiteral("TRAVADA"), QStringLiteral("texto"));
    const QString condicao = QStringLiteral("CONTROLE = %1").arg(a);
    auto *f = new TFCORREIO;
    f->show();
    QCoreApplication::sendPostedEvents(f, 0);
    f->EDITCONTROLEEnter();
    f->EDITCONTROLE->setText(QString::number(a));
    f->EDITCONTROLEExit();
    ASSERT_EQ(f->ControleTravado(), QString::number(a));
    const QString carimbo =
        OutroTerminal(QStringLiteral("ERPLOG.FDB"), QStringLiteral("SELECT TR FROM CORREIO WHERE ") + condicao).at(0);
    ASSERT_TRUE(carimbo.startsWith(QStringLiteral("ANA T01 "))) << carimbo.toStdString();

    // The other terminal (BETO at T02) asks, and gives up.
    {
        TVariaveis &v = Variaveis();
        v.NomeUsuario = QStringLiteral("BETO");
        v.Terminal = QStringLiteral("T02");
        Servicos->Chamadas.clear();
        Servicos->Responde(false);
        EXPECT_FALSE(TR(QStringLiteral("1"), QStringLiteral("CORREIO"), condicao, v.BancoLog));
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        const TChamadaUsuario m = Servicos->Mensagens()[0];
        EXPECT_EQ(m.Texto, QStringLiteral("Registro da tabela CORREIO esta travado por: ") + carimbo +
                               QStringLiteral("\rClique em [Sim] para persistir..."));
        EXPECT_EQ(m.Titulo, QStringLiteral("Alerta do sistema"));
        EXPECT_EQ(m.Especie, QLatin1Char('I'));
        EXPECT_EQ(m.Tempo, 0);
        EXPECT_EQ(m.Botoes, (TBotoesMensagem{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}));
        v.NomeUsuario = QStringLiteral("ANA");
        v.Terminal = QStringLiteral("T01");
    }

    // The holder's link goes: the stamp stays on the row.
    Prepara(TCorte::Antes);
    EXPECT_EQ(OutroTerminal(QStringLiteral("ERPLOG.FDB"), QStringLiteral("SELECT TR FROM CORREIO WHERE ") + condicao).at(0),
              carimbo);
    // The holder cancels: told once, reconnected, the lock let go.
    Servicos->Chamadas.clear();
    f->BOTAOCANCELAR->click();
    EXPECT_EQ(Textos(), std::vector<QString>{AvisoDesconexao});
    EXPECT_TRUE(f->ControleTravado().isEmpty());
    EXPECT_EQ(OutroTerminal(QStringLiteral("ERPLOG.FDB"),
                            QStringLiteral("SELECT COALESCE(TR, '<livre>') FROM CORREIO WHERE ") + condicao)
                  .at(0),
              QStringLiteral("<livre>"));
    delete f;
}

}  // namespace

namespace {

// ---- start-up leftovers ----------------------------------------------------------------------

// The splash's status line, one line along its bottom: a long column and table name loses its
// middle, not its end, and nothing is drawn up to the window's right edge.
TEST(SplashInicio, ALongStatusLineStaysInsideTheSplash)
{
    TFSplash s;
    s.show();
    const QString texto = QStringLiteral("Verificando existência do campo CODIGOFORNECEDORPRINCIPAL na tabela PROPFEKITSI...");
    s.DefineStatus(texto);
    EXPECT_EQ(s.Status(), texto);
    const QLabel &barra = *s.StatusBar1;
    EXPECT_EQ(barra.geometry().right(), s.width() - 1);
    EXPECT_LE(barra.fontMetrics().horizontalAdvance(barra.text()), barra.contentsRect().width()) << barra.text().toStdString();
    EXPECT_TRUE(barra.text().startsWith(QStringLiteral("Verificando existência do campo"))) << barra.text().toStdString();
    EXPECT_TRUE(barra.text().endsWith(QStringLiteral("na tabela PROPFEKITSI..."))) << barra.text().toStdString();
    // the picture: the last columns of the line are its background
    const QImage i = s.grab(barra.geometry()).toImage();
    const QColor fundo = i.pixelColor(i.width() - 1, 1);
    for (int x = i.width() - 4; x < i.width(); ++x)
        for (int y = 0; y < i.height(); ++y)
            ASSERT_EQ(i.pixelColor(x, y), fundo) << x << "," << y;
    // a short line is shown whole
    s.DefineStatus(QStringLiteral("Verificando tabela PAR..."));
    EXPECT_EQ(barra.text(), QStringLiteral("Verificando tabela PAR..."));
}

// A database created at a location without a host: the messages name it as configured, not the
// connection made of it.
TEST_F(Queda, TheCreationMessagesNameTheLocationAsConfigured)
{
    const QString pasta = TempPath() + QStringLiteral("/nenhuma/pasta/");
    Servicos->Chamadas.clear();
    TAtualizadorErpPrograma().CriaBanco(pasta, QStringLiteral("X.FDB"), true);
    ASSERT_EQ(Textos().size(), 1u);
    EXPECT_TRUE(Textos()[0].startsWith(QStringLiteral("Erro ao executar o script de criação do banco de dados.\r\n"
                                                      "Path do banco de dados: ") +
                                       pasta + QStringLiteral("X.FDB\r\nMotivo: ")))
        << Textos()[0].toStdString();
}

}  // namespace
