// The composer window offscreen over the ERP tables on the loopback server.
#include "ComposicaoFixture.h"
#include "EditData.h"
#include "EditVyr.h"
#include "Rtf.Reader.h"
#include "Rtf.Writer.h"
#include "Rtl.IniFiles.h"
#include "Rtl.SysUtils.h"
#include "UAutSenha.h"
#include "UCORREIO.h"
#include "UCORREIOVER.h"
#include "UUSRLOC.h"
#include "DBGridVyr.h"
#include "UiTest.h"
#include "U_FUNCOES.Banco.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.h"
#include "UComandoSQL.h"
#include "Ui.Messages.h"
#include "u_DmLog.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// Joins the ERP tables of the base with message boxes answered from a script, and keeps one
// composer window for the test. A test stores rows with Grava, opens the window with Abre, drives
// it with Escreve or Digita and then reads the log database back with Linhas, ColunaLog or Trava.
// Abre comes before Escreve and Digita, since both work through Form. Answers to boxes and dialogs
// are queued before the step that raises them, because that step waits for them.
class Composicao : public ComposicaoTest, protected TCaixasRoteiro {
protected:
    void SetUp() override
    {
        ComposicaoTest::SetUp();
        if (HasFatalFailure()) return;
    }
    void TearDown() override
    {
        // The window goes before the base tears down, while what the base set up still stands.
        // Deleting null is harmless, so tests that never call Abre, or whose window has already
        // gone, end here too.
        delete Form.data();
        MailErpTest::TearDown();
    }
    // A composer on screen, its telephone set-up read.
    TFCORREIO &Abre(bool respondendo = false, bool encaminhando = false)
    {
        // The flags go in before show(), since the telephone set-up that follows depends on them.
        // An answer or a forward is a new message from the start, so WINCLUSAO is true for both; a
        // plain Abre() leaves it false until the number field is left.
        Form = new TFCORREIO;
        Form->Respondendo = respondendo;
        Form->Encaminhando = encaminhando;
        Form->WINCLUSAO = respondendo || encaminhando;
        Form->show();
        // Delivers at once what show() posted to the form, the telephone set-up included, so that
        // the caller finds it done without running an event loop. The 0 means events of whatever
        // type.
        QCoreApplication::sendPostedEvents(Form.data(), 0);
        return *Form;
    }
    // A new message typed: number left blank, recipient, group, title, body.
    void Escreve(const QString &para, const QString &grupo, const QString &titulo, const QString &corpo)
    {
        // Entering the number clears the form and leaving it blank starts a new message. This has
        // to come before the other fields are filled, or the clearing would take their text away.
        Form->EDITCONTROLEEnter();
        Form->EDITCONTROLEExit();
        Form->EDITPARAUSRNOME->setText(para);
        Form->EDITPARAUSRGRUPO->setText(grupo);
        Form->EDITTITULO->setText(titulo);
        Form->redtOBSERVACOES2->setPlainText(corpo);
    }
    // Types a number into EDITCONTROLE and leaves it.
    void Digita(const QString &controle)
    {
        // The same order as a user: entering clears what was shown, leaving runs the look-up for
        // the number. A question raised by the look-up appears inside the Exit call, so its answer
        // must already be queued.
        Form->EDITCONTROLEEnter();
        Form->EDITCONTROLE->setText(controle);
        Form->EDITCONTROLEExit();
    }
    // Reads the lock text in TR and keeps three cases apart: "<sem linha>" when the row does not
    // exist, an empty text when it is not locked, and otherwise the holder, as in "ANA T01 ...".
    QString Trava(int controle) const
    {
        // COALESCE turns a NULL lock into an empty text, so a row never locked and a row released
        // compare alike.
        const auto v = ColunaLog(QStringLiteral("SELECT COALESCE(TR, '') FROM CORREIO WHERE CONTROLE = %1").arg(controle));
        return v.empty() ? QStringLiteral("<sem linha>") : v.front();
    }
    // Stores a message as if it had been sent earlier. OBSERVACOES2 is left out, so the row has a
    // plain body and no rich one, and TR is left out, so it starts unlocked.
    void Grava(int controle, const QString &de, const QString &para, const QString &idlida = QStringLiteral("NAO LIDA"))
    {
        Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, PRIORIDADE, IDLIDA, "
                            "OBSERVACOES) VALUES (1, %1, '%2', '%3', 'ANTIGA', 'ALTA', '%4', 'texto simples')")
                 .arg(controle)
                 .arg(de, para, idlida)});
    }

    // Becomes null by itself when the window is destroyed, so TearDown cannot delete it a second
    // time after a test has closed it.
    QPointer<TFCORREIO> Form;
};

// Follows one message from the form to the log database and back: the plain body, the rich body
// with its bold word, and the form emptied after the save.
TEST_F(Composicao, SavesToOneUserWithRichAndPlainBodyAndStartsOver)
{
    TFCORREIO &f = Abre();
    EXPECT_EQ(f.EDITUSUARIO->text(), QStringLiteral("ANA"));
    EXPECT_EQ(f.CBPRIORIDADE->currentText(), QStringLiteral("NORMAL"));
    Escreve(QStringLiteral("BETO"), QString(), QStringLiteral("REUNIAO"), QStringLiteral("Sala 2 às 10h"));
    QTextCursor c(f.redtOBSERVACOES2->document());
    // From the start of the document this selects "Sala ", the first word with its space, so the
    // bold covers that piece and leaves "2 às 10h" normal.
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    QTextCharFormat negrito;
    negrito.setFontWeight(QFont::Bold);
    c.mergeCharFormat(negrito);
    // click() does nothing on a disabled button, so this also proves that leaving the number blank
    // switched saving on.
    f.BOTAOGRAVAR->click();

    EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
    // The fixture restarts the sequence at 0, so the first number given is 1. The "-" stands for a
    // NULL group.
    EXPECT_EQ(Linhas(), std::vector<QString>{QStringLiteral("1 BETO/-")});
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT OBSERVACOES || '|' || DEUSRNOME || '|' || TITULO || '|' || PRIORIDADE FROM CORREIO")),
              std::vector<QString>{QStringLiteral("Sala 2 às 10h|ANA|REUNIAO|NORMAL")});
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoLog));
    cmd->Add(QStringLiteral("SELECT OBSERVACOES2 FROM CORREIO")).Open(true);
    // The stored bytes are read into a fresh document, so what is checked is what the database
    // holds and not what the editor still has in memory.
    QTextDocument lido;
    Rtf::LerRtf(cmd->DataSet()->Fields(0).AsBytes(), lido);
    EXPECT_EQ(lido.toPlainText(), QStringLiteral("Sala 2 às 10h"));
    // The first fragment is the "Sala " made bold above; a writer that dropped the weight would
    // give one normal fragment for the whole line.
    EXPECT_EQ(lido.firstBlock().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // Back to empty: nothing on the form, saving off until the number is left again.
    EXPECT_TRUE(f.EDITPARAUSRNOME->text().isEmpty());
    EXPECT_TRUE(f.redtOBSERVACOES2->toPlainText().isEmpty());
    EXPECT_FALSE(f.BOTAOGRAVAR->isEnabled());
    EXPECT_FALSE(f.WINCLUSAO);
}

// G1 has ANA, BETO and CAIO, so one save gives rows 1, 2 and 3. The sender gets a copy as a
// member, and CAIO gets one although he is inactive and is refused when named alone as the
// recipient.
TEST_F(Composicao, SavesToAGroupOneRowPerMemberInactiveIncluded)
{
    Abre();
    Escreve(QString(), QStringLiteral("G1"), QStringLiteral("AVISO"), QStringLiteral("Todos"));
    Form->BOTAOGRAVAR->click();
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 ANA/G1"), QStringLiteral("2 BETO/G1"),
                                              QStringLiteral("3 CAIO/G1")}));
}

// One refused save: what is typed in the three fields, the text expected, which kind of box shows
// it and where the focus lands. An empty text means the field is left blank.
struct TCasoRecusa {
    const char *Descricao;
    const char *Para, *Grupo, *Titulo;
    const char *Texto;
    bool DoPrograma;  // the program's message dialog, else the system box
    // Object name of the field that must have the focus after the refusal.
    const char *Foco;
};

// The order of the checks shows in rows with two errors. CAIO with G9 reports the inactive user,
// so the user is checked before the group; BETO with G9 reports the unknown group, so the group is
// checked before the rule against filling both. After each refusal saving stays enabled and
// CORREIO stays empty.
TEST_F(Composicao, SaveChecksInOrderWriteNothing)
{
    const std::vector<TCasoRecusa> casos = {
        {"no recipient", "", "", "T", "O campo para, deve ser preenchido!", false, "EDITPARAUSRNOME"},
        {"no title", "BETO", "", "", "O campo titulo deve ser preenchido!", false, "EDITTITULO"},
        {"unknown user", "NINGUEM", "", "T", "Verifique se o nome do destinatário foi preenchido corretamente.", true,
         "EDITPARAUSRNOME"},
        {"inactive user before an unknown group", "CAIO", "G9", "T", "Verifique se o nome do destinatário esta inativo.",
         true, "EDITPARAUSRNOME"},
        {"unknown group before both filled", "BETO", "G9", "T", "Verifique se o grupo foi digitado corretamente.", false,
         "EDITPARAUSRGRUPO"},
        {"both filled", "BETO", "G1", "T", "Atenção os campos para e grupo não podem ser preenchido juntos!", false,
         "EDITPARAUSRNOME"},
    };
    TFCORREIO &f = Abre();
    for (const TCasoRecusa &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        // Both recorders are emptied for each row, so the counts of 1 and 0 below speak of this
        // save alone.
        Caixas->Clear();
        Servicos->Chamadas.clear();
        Escreve(QString::fromUtf8(c.Para), QString::fromUtf8(c.Grupo), QString::fromUtf8(c.Titulo), QStringLiteral("x"));
        f.BOTAOGRAVARClick();
        if (c.DoPrograma) {
            // ASSERT, because the next lines index the first message; with none recorded they
            // would read past the end.
            ASSERT_EQ(Servicos->Mensagens().size(), 1u);
            EXPECT_EQ(Servicos->Mensagens()[0].Texto, QString::fromUtf8(c.Texto));
            EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Alerta"));
            EXPECT_EQ(Caixas->Count(), 0);
        } else {
            ASSERT_EQ(Caixas->Count(), 1);
            EXPECT_EQ(Caixas->LastText(), QString::fromUtf8(c.Texto));
            EXPECT_EQ(Caixas->Shown()[0].Caption, QStringLiteral("Alerta"));
            EXPECT_EQ(Caixas->Shown()[0].Type, Ui::mtWarning);
        }
        // focusWidget() of the window gives its focused child even when the window is not the
        // active one, which suits an offscreen run. It may be null, hence the fallback to an empty
        // name.
        EXPECT_EQ(f.focusWidget() ? f.focusWidget()->objectName() : QString(), QString::fromUtf8(c.Foco));
        EXPECT_TRUE(f.BOTAOGRAVAR->isEnabled());
        EXPECT_TRUE(Linhas().empty());
    });
    EXPECT_TRUE(f.EDITPARAUSRNOME->text().isEmpty());  // both cleared after the last refusal
    EXPECT_TRUE(f.EDITPARAUSRGRUPO->text().isEmpty());
}

TEST_F(Composicao, WithoutTheRightNothingIsWritten)
{
    // Takes away G1's right on FCORREIO before the window opens. The message typed below is
    // otherwise valid, so the missing right is what stops it; the wording of the message is left
    // open.
    Principal({QStringLiteral("DELETE FROM PRM")});
    Abre();
    Escreve(QStringLiteral("BETO"), QString(), QStringLiteral("T"), QStringLiteral("x"));
    Form->BOTAOGRAVARClick();
    EXPECT_FALSE(Servicos->Mensagens().empty());
    EXPECT_TRUE(Linhas().empty());
}

// Showing a stored message locks it for ANA, and saving it is refused with a notice. The number is
// then loaded twice, because there are two ways to let the lock go: the cancel button first,
// closing the window second.
TEST_F(Composicao, AStoredMessageIsShownLockedAndNotChangedCancelAndCloseRelease)
{
    Grava(5, QStringLiteral("BETO"), QStringLiteral("ANA"));
    TFCORREIO &f = Abre();
    Digita(QStringLiteral("5"));
    EXPECT_EQ(f.EDITTITULO->text(), QStringLiteral("ANTIGA"));
    EXPECT_EQ(f.EDITDEUSRNOME->text(), QStringLiteral("BETO"));
    EXPECT_EQ(f.CBPRIORIDADE->currentText(), QStringLiteral("ALTA"));
    // No rich body: the plain text.
    EXPECT_EQ(f.redtOBSERVACOES2->toPlainText(), QStringLiteral("texto simples"));
    // The holder and terminal are compared as a prefix, since the date and time that follow change
    // from run to run.
    EXPECT_TRUE(Trava(5).startsWith(QStringLiteral("ANA T01 ")));
    EXPECT_TRUE(f.BOTAOEXCLUIR->isEnabled());

    f.BOTAOGRAVARClick();
    EXPECT_EQ(Caixas->LastText(), QStringLiteral("Não pode ser alterar a menssagem!"));
    EXPECT_EQ(Caixas->Shown().back().Caption, QStringLiteral("Aviso"));
    EXPECT_EQ(Caixas->Shown().back().Type, Ui::mtInformation);

    f.BOTAOCANCELARClick();
    // An empty text here means the row is still there and unlocked; a lost row would give "<sem
    // linha>" and fail.
    EXPECT_EQ(Trava(5), QString());
    EXPECT_TRUE(f.EDITTITULO->text().isEmpty());

    Digita(QStringLiteral("5"));
    EXPECT_FALSE(Trava(5).isEmpty());
    f.close();
    EXPECT_EQ(Trava(5), QString());
}

// BETO holds the lock from terminal T09. The composer must neither show the message nor touch the
// lock, and closing the window later must not release a lock it never took.
TEST_F(Composicao, ALockHeldElsewhereIsRefused)
{
    Grava(5, QStringLiteral("BETO"), QStringLiteral("ANA"));
    Log({QStringLiteral("UPDATE CORREIO SET TR = 'BETO T09 01/01/2026 10:00:00' WHERE CONTROLE = 5")});
    TFCORREIO &f = Abre();
    // Queued before the number is typed, since the question about trying again comes up while the
    // number field is being left.
    Servicos->Responde(false);  // not again
    Digita(QStringLiteral("5"));
    EXPECT_TRUE(f.EDITTITULO->text().isEmpty());
    EXPECT_TRUE(f.ControleTravado().isEmpty());
    // The whole text is compared, time included, so a lock taken over or written again would be
    // noticed as well as one released.
    EXPECT_EQ(Trava(5), QStringLiteral("BETO T09 01/01/2026 10:00:00"));
    f.close();
    EXPECT_EQ(Trava(5), QStringLiteral("BETO T09 01/01/2026 10:00:00"));
}

// Message 8 goes from BETO to DINO, so ANA is neither sender nor recipient. She gets the same
// question as for a number that does not exist, and no lock is taken; SUPERVISOR sees and locks
// the same row.
TEST_F(Composicao, AnotherUsersMessageIsHiddenFromAnOrdinaryUserShownToSupervisor)
{
    Grava(8, QStringLiteral("BETO"), QStringLiteral("DINO"));
    TFCORREIO &f = Abre();
    Caixas->Answer(Ui::mrNo);
    Digita(QStringLiteral("8"));
    EXPECT_EQ(Caixas->LastText(), QStringLiteral("Controle não encontrado, deseja incluir?"));
    EXPECT_TRUE(f.EDITTITULO->text().isEmpty());
    EXPECT_EQ(Trava(8), QString());
    EXPECT_FALSE(f.WINCLUSAO);

    // The user changes while the same window stays open, so the look-up must take the name at the
    // moment the number is left, not the one from when the window opened.
    Variaveis().NomeUsuario = QStringLiteral("SUPERVISOR");
    Caixas->Clear();
    Digita(QStringLiteral("8"));
    EXPECT_EQ(Caixas->Count(), 0);
    EXPECT_EQ(f.EDITTITULO->text(), QStringLiteral("ANTIGA"));
    EXPECT_TRUE(Trava(8).startsWith(QStringLiteral("SUPERVISOR T01 ")));
}

// A free number accepted by the user is kept: the row is saved as 77, not as the 1 the sequence
// would give.
TEST_F(Composicao, AnUnknownNumberConfirmedIsSavedUnderIt)
{
    TFCORREIO &f = Abre();
    Caixas->Answer(Ui::mrYes);
    Digita(QStringLiteral("77"));
    ASSERT_EQ(Caixas->Count(), 1);
    EXPECT_EQ(Caixas->Shown()[0].Text, QStringLiteral("Controle não encontrado, deseja incluir?"));
    EXPECT_EQ(Caixas->Shown()[0].Caption, QStringLiteral("Confirma"));
    EXPECT_EQ(Caixas->Shown()[0].Type, Ui::mtConfirmation);
    EXPECT_EQ(Caixas->Shown()[0].Buttons, Ui::mbYesNo);
    EXPECT_TRUE(f.WINCLUSAO);
    // The fields are filled directly and not through Escreve, which would enter the number again,
    // clear the form and lose the 77.
    f.EDITPARAUSRNOME->setText(QStringLiteral("BETO"));
    f.EDITTITULO->setText(QStringLiteral("T"));
    f.BOTAOGRAVARClick();
    EXPECT_EQ(Linhas(), std::vector<QString>{QStringLiteral("77 BETO/-")});
}

// Covers both ways for a bad number to arrive. Pasting meets the field's validator, which refuses
// the whole text; setText() goes past it, so leaving the field must refuse the text itself.
TEST_F(Composicao, PastedTextIsNoNumberAndRunsNoStatement)
{
    TFCORREIO &f = Abre();
    QApplication::clipboard()->setText(QStringLiteral("1 OR 1=1"));
    f.EDITCONTROLE->paste();
    EXPECT_EQ(f.EDITCONTROLE->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("123"));
    f.EDITCONTROLE->paste();
    EXPECT_EQ(f.EDITCONTROLE->text(), QStringLiteral("123"));
    // Set from code past the validator: nothing shown, no statement with it.
    Grava(1, QStringLiteral("ANA"), QStringLiteral("ANA"));
    // A known text is left in the command memo. Finding it unchanged after the exit shows that no
    // statement was put there for this number.
    MemoCOMANDO() = QStringList{QStringLiteral("antes")};
    f.EDITCONTROLE->setText(QStringLiteral("1 OR 1=1"));
    f.EDITCONTROLEExit();
    EXPECT_EQ(MemoCOMANDO(), QStringList{QStringLiteral("antes")});
    EXPECT_TRUE(f.EDITTITULO->text().isEmpty());
    // Message 1 belongs to ANA, so she could open it. Its lock staying empty shows the text was
    // not cut down to its leading 1 and looked up.
    EXPECT_EQ(Trava(1), QString());
}

// One state of Telefone.ini with one kind of message, and whether telephone mode is expected to
// start.
struct TCasoTelefone {
    const char *Descricao;
    const char *Ligacao;  // LIGACAO in the file; nullptr: no file
    bool Respondendo;
    bool Telefone;
};

// Telephone mode needs both LIGACAO=1 and a message that is not an answer. With it on, the form
// opens the user look-up, sets priority and title, and prepares large blue text; with it off, the
// form stays as it was, an answer's recipient and title included.
TEST_F(Composicao, TelephoneModeForANewMessageOnly)
{
    const std::vector<TCasoTelefone> casos = {
        {"true, new", "1", false, true},
        {"false, new", "0", false, false},
        {"missing: written as false", nullptr, false, false},
        {"true, answering keeps the answer", "1", true, false},
    };
    const QString ini = QDir(TempPath()).filePath(QStringLiteral("Telefone.ini"));
    for (const TCasoTelefone &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        QFile::remove(ini);
        if (c.Ligacao) WriteFile(QStringLiteral("Telefone.ini"), QByteArray("[TELEFONE]\r\nLIGACAO=") + c.Ligacao + "\r\n");
        // The window is built here and not by Abre, because the answer's fields and the dialog
        // script must be in place before show(). The previous row's window is deleted first, as
        // Form is about to point to the new one.
        delete Form.data();
        Form = new TFCORREIO;
        Form->Respondendo = c.Respondendo;
        Form->WINCLUSAO = c.Respondendo;
        if (c.Respondendo) {
            Form->EDITPARAUSRNOME->setText(QStringLiteral("BETO"));
            Form->EDITTITULO->setText(QStringLiteral("Re: ANTIGA"));
        }
        // The operator picks the recipient at once: the look-up opens, DINO's row is left current.
        TestUi::TModalScript script;
        // Registered before show(), since the look-up opens while the posted events are delivered.
        // The rows without telephone mode register nothing and expect no dialog.
        if (c.Telefone)
            script.On<TFUSRLOC>([](TFUSRLOC &u) {
                TDataSet *ds = u.DBGrid1->DataSet();
                ASSERT_TRUE(ds->Locate(QStringLiteral("NOME"), QStringLiteral("DINO"), {}));
                // Escape closes the look-up, and the row left current supplies the recipient:
                // Locate stopped on DINO, so DINO is what the form must show.
                QTest::keyClick(u.Edit1, Qt::Key_Escape);
            });
        Form->show();
        QCoreApplication::sendPostedEvents(Form.data(), 0);
        EXPECT_EQ(script.Shown().size(), c.Telefone ? 1u : 0u);
        EXPECT_EQ(Form->EDITPARAUSRNOME->text(),
                  c.Telefone ? QStringLiteral("DINO") : (c.Respondendo ? QStringLiteral("BETO") : QString()));
        EXPECT_EQ(Form->CBPRIORIDADE->currentText(), c.Telefone ? QStringLiteral("TELEFONE") : QStringLiteral("NORMAL"));
        const QString titulo = c.Telefone ? QStringLiteral("Recado da telefonista")
                                          : (c.Respondendo ? QStringLiteral("Re: ANTIGA") : QString());
        EXPECT_EQ(Form->EDITTITULO->text(), titulo);
        if (c.Telefone) {
            // The body is still empty, so the format looked at is the one the next typed character
            // will take: 14 points, blue.
            EXPECT_EQ(Form->redtOBSERVACOES2->currentCharFormat().fontPointSize(), 14);
            EXPECT_EQ(Form->redtOBSERVACOES2->currentCharFormat().foreground().color(), QColor(0, 0, 255));
        }
        ASSERT_TRUE(QFile::exists(ini));
        // The "?" default tells a missing key from a stored one. In the row without a file the
        // window must have created it with 0.
        EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("TELEFONE"), QStringLiteral("LIGACAO"), QStringLiteral("?")),
                  c.Ligacao ? QString::fromUtf8(c.Ligacao) : QStringLiteral("0"));
    });
}

TEST_F(Composicao, BodiesNeverPassThroughFiles)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, OBSERVACOES2) "
                        "VALUES (1, 4, 'BETO', 'ANA', '{\\rtf1 rico}')")});
    // Names of the files below the temporary folder, sorted so that two listings compare equal
    // whatever order the directory is read in.
    const auto arquivos = [this] {
        QStringList r;
        QDirIterator it(TempPath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) r << QFileInfo(it.next()).fileName();
        r.sort();
        return r;
    };
    TFCORREIO &f = Abre();
    // Listed after the window opens, since opening writes Telefone.ini when it is missing and that
    // file would otherwise count as a difference.
    const QStringList antes = arquivos();
    Digita(QStringLiteral("4"));
    EXPECT_EQ(f.redtOBSERVACOES2->toPlainText(), QStringLiteral("rico"));
    f.BOTAOCANCELARClick();
    Escreve(QStringLiteral("BETO"), QString(), QStringLiteral("T"), QStringLiteral("corpo"));
    f.BOTAOGRAVARClick();
    EXPECT_EQ(Linhas().size(), 2u);
    EXPECT_EQ(arquivos(), antes);
}

// One attempt to delete: the state of the message, the answers given to the two questions and what
// must remain.
struct TCasoExclusao {
    const char *Descricao;
    const char *IdLida;
    Ui::TModalResult Confirma;
    int Autoriza;  // 1 grants, 0 refuses, -1 never asked
    bool Excluida;
    const char *Programa;  // the program's message expected last, if any
};

// A delete passes three gates: the message must be unread, the user must confirm, and someone with
// the right on FCORREIO must authorise it. Each of the first three rows stops at one gate and
// keeps the message; the last passes them all.
TEST_F(Composicao, DeleteNeedsConfirmationAndAuthorisationAndNeverTakesAReadMessage)
{
    // The key is set before EmbaralhaSenha uses it just below, and stays set so that the
    // authorisation dialog checks the typed password against the same scrambled form.
    Variaveis().ChaveSenha = QStringLiteral("CHAVE-DE-TESTE");
    Principal({QStringLiteral("INSERT INTO AUT (CODIGO, EMPCODIGO, NOME, SENHA, STATUS) VALUES (1, 1, 'BRUNO', %1, 'ATIVO')")
                   .arg(Rtl::QuotedStr(EmbaralhaSenha(QStringLiteral("SENHA1"), Variaveis().ChaveSenha))),
               QStringLiteral("INSERT INTO AUTP (AUTCODIGO, EMPCODIGO, FORMULARIO) VALUES (1, 1, 'FCORREIO')")});
    const std::vector<TCasoExclusao> casos = {
        {"read", "LIDA", Ui::mrYes, -1, false, "Mensagens lidas não podem ser excluídas!"},
        {"not confirmed", "NAO LIDA", Ui::mrNo, -1, false, nullptr},
        {"authorisation refused", "NAO LIDA", Ui::mrYes, 0, false, "Autorização não concedida para esta operação"},
        {"granted", "NAO LIDA", Ui::mrYes, 1, true, nullptr},
    };
    TFCORREIO &f = Abre();
    for (const TCasoExclusao &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        Log({QStringLiteral("DELETE FROM CORREIO"), QStringLiteral("DELETE FROM LOG")});
        Grava(5, QStringLiteral("BETO"), QStringLiteral("ANA"), QString::fromUtf8(c.IdLida));
        Digita(QStringLiteral("5"));
        ASSERT_TRUE(f.BOTAOEXCLUIR->isEnabled());
        Caixas->Clear();
        Servicos->Chamadas.clear();
        Caixas->Answer(c.Confirma);
        TestUi::TModalScript script;
        // With -1 no step is registered, as the delete must stop before the authorisation dialog.
        if (c.Autoriza >= 0)
            script.On<TFAutSenha>([&](TFAutSenha &a) {
                EXPECT_EQ(a.memoTexto->toPlainText(), QStringLiteral("Excluir correio interno ANTIGA"));
                if (c.Autoriza == 1) {
                    a.editNOME->setCurrentText(QStringLiteral("BRUNO"));
                    a.editSENHA->insert(QStringLiteral("SENHA1"));
                    a.BotaoCONFORMAR->click();
                } else {
                    a.BotaoCANCELAR->click();
                }
            });
        f.BOTAOEXCLUIRClick();
        const bool lida = QString::fromUtf8(c.IdLida) == QLatin1String("LIDA");
        if (!lida) { EXPECT_EQ(Caixas->Shown().front().Text, QStringLiteral("Confirma a exclusão do registro?")); }
        EXPECT_EQ(Trava(5), c.Excluida ? QStringLiteral("<sem linha>") : Trava(5));
        EXPECT_EQ(Linhas().empty(), c.Excluida);
        if (c.Programa) {
            ASSERT_FALSE(Servicos->Mensagens().empty());
            EXPECT_EQ(Servicos->Mensagens().back().Texto, QString::fromUtf8(c.Programa));
        }
        // A refused authorisation leaves the message on the form and deletion still possible, so
        // the user can try again.
        if (c.Autoriza == 0) { EXPECT_TRUE(f.BOTAOEXCLUIR->isEnabled()); }
        if (c.Excluida) { EXPECT_TRUE(f.EDITTITULO->text().isEmpty()); }
        // Clears the form and releases the message kept by this row, so the next one starts from
        // an empty window.
        f.BOTAOCANCELARClick();
    });
}

// The look of a body as the user sees and saves it: every character's format and the format of the
// text typed next.
std::vector<QTextCharFormat> FormatosCorpo(QTextEdit &corpo)
{
    // The list starts with the caret's format, so it is never empty, even for an empty body. With
    // text in the body, back() is the format of its last fragment.
    std::vector<QTextCharFormat> r{corpo.currentCharFormat()};
    for (QTextBlock b = corpo.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            r.push_back(it.fragment().charFormat());
    return r;
}

// Underline, weight, slant or colour switched on in a stored body; "\ulnone", "\b0", "\i0" and "\cf0"
// switch them off.
bool RtfComEstilo(const QByteArray &rtf)
{
    static const QRegularExpression estilo(QStringLiteral("\\\\(ul(?!none)|b(?![a-z0-9])|i(?![a-z0-9])|cf[1-9])"));
    return estilo.match(QString::fromLatin1(rtf)).hasMatch();
}

// How the message after the rich one comes on the form.
enum class TSeguinte {
    Digitada,  // the plain message 6 typed in Controle, which clears the form first
    PorCima,   // the plain message 6 shown over the rich one
    Nova,      // Controle cleared and a new message typed and saved
    NovoNaMostrada,  // the toolbar's "Novo" over the rich message shown, text typed and saved to a file
    NovoNoArquivo,   // a new message, the rich body opened from a file, "Novo", text typed, message saved
};

struct TCasoAparencia {
    const char *Descricao;
    const char *Rico;  // the stored rich body shown first
    TSeguinte Seguinte;
};

// A rich message and then a plain one, or a rich one and then a new message, or a rich body (shown or
// opened from a file) emptied by the toolbar's "Novo": neither the plain body nor the text the user
// types takes the rich body's last look, the style buttons are up, the colour box names the colour
// the text has, and Data and Hora clear with the other fields.
TEST_F(Composicao, ARichBodyLeavesItsLookNeitherToAPlainOneNorToNewText)
{
    // Builds the stored body with the program's own RTF writer, so a case can be given as short
    // HTML. The result is text because it is placed in an INSERT or written to a file.
    const auto rico = [](const char *html) {
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(html));
        return QString::fromLatin1(Rtf::GravaRtf(doc));
    };
    const char *sublinhado = "<p>Fim <u>sublinhado</u></p>";
    const char *vermelhoNegrito = "<p>Fim <b><span style=\"color:#ff0000\">vermelho</span></b></p>";
    const char *vermelhoNegritoSublinhado = "<p>Fim <b><u><span style=\"color:#ff0000\">vermelho</span></u></b></p>";
    const char *azulNegritoItalico = "<p>Fim <b><i><span style=\"color:#0000ff\">azul</span></i></b></p>";
    const std::vector<TCasoAparencia> casos = {
        {"underlined, then plain typed", sublinhado, TSeguinte::Digitada},
        {"red bold, then plain typed", vermelhoNegrito, TSeguinte::Digitada},
        {"underlined, then plain shown over it", sublinhado, TSeguinte::PorCima},
        {"red bold, then plain shown over it", vermelhoNegrito, TSeguinte::PorCima},
        {"red bold, then a new message", vermelhoNegrito, TSeguinte::Nova},
        {"red bold underlined shown, then Novo", vermelhoNegritoSublinhado, TSeguinte::NovoNaMostrada},
        {"blue bold italic file opened, then Novo", azulNegritoItalico, TSeguinte::NovoNoArquivo},
    };
    TFCORREIO &f = Abre(false, true);
    f.activateWindow();
    // Clicks and Tab move the focus, and with it run the enter and leave steps of the number
    // field, only in an active window, so the test waits for that before the first click.
    ASSERT_TRUE(TestUi::WaitFor([&f] { return f.isActiveWindow(); }));
    QTextEdit &corpo = *f.redtOBSERVACOES2;
    // The number is typed with real mouse and keys: the click clears the form and the Tab runs the
    // look-up.
    const auto digitaControle = [&f](const QString &numero) {
        QTest::mouseClick(f.EDITCONTROLE, Qt::LeftButton);
        QTest::keyClicks(f.EDITCONTROLE, numero);
        QTest::keyClick(f.EDITCONTROLE, Qt::Key_Tab);
    };
    const auto confereAparencia = [&f, &corpo] {
        for (const QTextCharFormat &c : FormatosCorpo(corpo)) {
            EXPECT_FALSE(c.fontUnderline());
            EXPECT_LT(c.fontWeight(), QFont::DemiBold);
            EXPECT_FALSE(c.fontItalic());
            // Text without a colour of its own is painted in the palette's text colour, so that
            // one is compared with the colour box. Reading the missing brush instead would give a
            // colour nobody sees.
            const QColor cor = c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color()
                                                                            : corpo.palette().color(QPalette::Text);
            EXPECT_EQ(cor, f.ColorBoxCor->currentData().value<QColor>());
        }
        EXPECT_EQ(f.ColorBoxCor->currentText(), QStringLiteral("Black"));
        for (QToolButton *b : {f.ToolButtonNegrito, f.ToolButtonItalico, f.ToolButtonSublinhado})
            EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    };
    // The caret after the body's last word, where the rich look is, as a click there and Ctrl+End put it.
    const auto aoFimDoCorpo = [&corpo] {
        // The viewport receives the mouse in a QTextEdit. With the caret after the last character
        // the current format is that character's, so true means the rich look is really there for
        // "Novo" to remove.
        QTest::mouseClick(corpo.viewport(), Qt::LeftButton);
        QTest::keyClick(corpo.viewport(), Qt::Key_End, Qt::ControlModifier);
        const QTextCharFormat fim = corpo.currentCharFormat();
        return fim.fontUnderline() || fim.fontWeight() >= QFont::DemiBold;
    };
    // "Novo", then text typed into the emptied body.
    const auto novoEDigita = [&f, &corpo] {
        f.ToolButtonNovo->click();
        EXPECT_EQ(corpo.toPlainText(), QString());
        // Typed key by key, since typed text takes the caret's format; that is how a look left
        // behind by "Novo" would show.
        QTest::keyClicks(corpo.viewport(), QStringLiteral("Texto apos Novo"));
        EXPECT_EQ(corpo.toPlainText(), QStringLiteral("Texto apos Novo"));
    };
    // Date and time are judged by their digits, so separators left in an empty field do not count
    // as content.
    const auto semDigitos = [](const QString &t) { return !t.contains(QRegularExpression(QStringLiteral("\\d"))); };
    for (const TCasoAparencia &c : casos) {
        SCOPED_TRACE(c.Descricao);
        // Both messages are made again for each case. This also removes the NOVA saved by an
        // earlier case, so the search by title further down finds one row.
        Log({QStringLiteral("DELETE FROM CORREIO"),
             QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, PRIORIDADE, IDLIDA, "
                            "DATA, HORA, OBSERVACOES, OBSERVACOES2) VALUES (1, 5, 'BETO', 'ANA', 'RICA', 'ALTA', 'NAO LIDA', "
                            "'2026-03-15', '10:30:00', 'Fim', %1)")
                 .arg(Rtl::QuotedStr(rico(c.Rico))),
             QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, PRIORIDADE, IDLIDA, "
                            "DATA, HORA, OBSERVACOES) VALUES (1, 6, 'BETO', 'ANA', 'SIMPLES', 'NORMAL', 'NAO LIDA', "
                            "'2026-03-16', '11:00:00', 'Texto simples')")});
        digitaControle(QStringLiteral("5"));
        ASSERT_EQ(f.EDITTITULO->text(), QStringLiteral("RICA"));
        const QTextCharFormat fimRico = FormatosCorpo(corpo).back();
        // Makes sure the case starts from a rich look; with a body shown plain the later checks
        // would pass without proving anything.
        ASSERT_TRUE(fimRico.fontUnderline() || fimRico.fontWeight() >= QFont::DemiBold);
        if (c.Seguinte == TSeguinte::PorCima) {
            // Searches and fills the form without entering the number field, so nothing is cleared
            // in between and the plain body lands directly on the rich one.
            f.EDITCONTROLE->setText(QStringLiteral("6"));
            ASSERT_EQ(f.PESQUISACODIGO(), 1);
            f.ATUALIZAEDITS();
            ASSERT_EQ(corpo.toPlainText(), QStringLiteral("Texto simples"));
            confereAparencia();
            QTest::mouseClick(f.EDITCONTROLE, Qt::LeftButton);  // lets the lock on 5 go
            continue;
        }
        if (c.Seguinte == TSeguinte::NovoNaMostrada) {
            ASSERT_TRUE(aoFimDoCorpo());
            novoEDigita();
            confereAparencia();
            // A stored message is not saved again: the body goes to a file through "Salvar".
            const QString arquivo = TempFile(QStringLiteral("apos_novo.rtf"));
            TestUi::TModalScript script;
            script.On<QFileDialog>([&](QFileDialog &d) {
                d.selectFile(arquivo);
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object. The direct connection runs it before the step returns, which closes
                // the dialog.
                QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
            });
            f.ToolButtonSalvar->click();
            // No step left pending proves that the file dialog did open; without it the file
            // checks would have no meaning.
            EXPECT_EQ(script.Pending(), 0);
            QFile salvo(arquivo);
            ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
            const QByteArray gravado = salvo.readAll();
            EXPECT_FALSE(RtfComEstilo(gravado)) << gravado.toStdString();
            EXPECT_TRUE(gravado.contains("Texto apos Novo")) << gravado.toStdString();
            QTest::mouseClick(f.EDITCONTROLE, Qt::LeftButton);  // lets the lock on 5 go
            continue;
        }
        // Clearing Controle starts over: every field, Data and Hora too.
        QTest::mouseClick(f.EDITCONTROLE, Qt::LeftButton);
        EXPECT_TRUE(f.EDITTITULO->text().isEmpty());
        EXPECT_TRUE(semDigitos(f.EditData->Text())) << f.EditData->Text().toStdString();
        EXPECT_TRUE(semDigitos(f.EDITHORA->Text())) << f.EDITHORA->Text().toStdString();
        confereAparencia();
        if (c.Seguinte == TSeguinte::Digitada) {
            digitaControle(QStringLiteral("6"));
            ASSERT_EQ(corpo.toPlainText(), QStringLiteral("Texto simples"));
            confereAparencia();
            continue;
        }
        // Leaving the number blank starts a new message, which the rest of the case fills in and
        // saves.
        QTest::keyClick(f.EDITCONTROLE, Qt::Key_Tab);
        ASSERT_TRUE(f.WINCLUSAO);
        QTest::mouseClick(f.EDITPARAUSRNOME, Qt::LeftButton);
        QTest::keyClicks(f.EDITPARAUSRNOME, QStringLiteral("BETO"));
        QTest::mouseClick(f.EDITTITULO, Qt::LeftButton);
        QTest::keyClicks(f.EDITTITULO, QStringLiteral("NOVA"));
        QString esperado = QStringLiteral("Texto novo digitado");
        if (c.Seguinte == TSeguinte::NovoNoArquivo) {
            const QString arquivo = TempFile(QStringLiteral("rico.rtf"));
            QFile rtf(arquivo);
            ASSERT_TRUE(rtf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            rtf.write(rico(c.Rico).toLatin1());
            // Closed before "Abrir" is pressed, so the whole body is on disk when the composer
            // reads it.
            rtf.close();
            TestUi::TModalScript script;
            script.On<QFileDialog>([&](QFileDialog &d) {
                d.selectFile(arquivo);
                QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
            });
            f.ToolButtonAbrir->click();
            EXPECT_EQ(script.Pending(), 0);
            ASSERT_EQ(corpo.toPlainText(), QStringLiteral("Fim azul"));
            ASSERT_TRUE(aoFimDoCorpo());
            novoEDigita();
            esperado = QStringLiteral("Texto apos Novo");
        } else {
            QTest::mouseClick(corpo.viewport(), Qt::LeftButton);
            QTest::keyClicks(corpo.viewport(), esperado);
            ASSERT_EQ(corpo.toPlainText(), esperado);
        }
        confereAparencia();
        QTest::mouseClick(f.BOTAOGRAVAR, Qt::LeftButton);
        // The boxes are not cleared in this test, so a count of 0 covers the earlier cases as well
        // as this save.
        EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
        auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoLog));
        cmd->Add(QStringLiteral("SELECT OBSERVACOES2 FROM CORREIO WHERE TITULO = 'NOVA'")).Open(true);
        ASSERT_EQ(cmd->DataSet()->RecordCount(), 1);
        const QByteArray gravado = cmd->DataSet()->Fields(0).AsBytes();
        // The stored body is checked too, not just the screen: a style could be hidden in the
        // editor and still be written to the database.
        EXPECT_FALSE(RtfComEstilo(gravado)) << gravado.toStdString();
        EXPECT_TRUE(gravado.contains(esperado.toLatin1())) << gravado.toStdString();
    }
}

}  // namespace

// What the reader hands the composer for an answer to BETO's message "ANTIGA".
static TRespostaCorreio RespostaABeto(const QString &corpo)
{
    TRespostaCorreio r;
    r.Respondendo = true;
    r.Para = QStringLiteral("BETO");
    r.Titulo = QStringLiteral("Re: ANTIGA");
    r.Corpo = corpo;
    return r;
}

// DINO's telephone note to ANA, number 50, that falls due while an answer is being written.
static QString NotaDeDino()
{
    // The row carries its own number 50 and no group, so it is listed as "50 ANA/-". Its title and
    // text come back in the answer expected by the tests below.
    return QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, USUARIO, TITULO, PRIORIDADE, "
                          "IDLIDA, OBSERVACOES, DATA, HORA) VALUES (1, 50, 'DINO', 'ANA', 'DINO', 'LIGAR PARA O CLIENTE', "
                          "'TELEFONE', 'NAO LIDA', 'Cliente 123', '2026-03-16', '10:00:00')");
}

// The note's reader, come up over the composer as the poll brings it.
static void MostraNotaDeDino(TFCORREIOVER &telefone)
{
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoLog));
    cmd->Add(QStringLiteral("SELECT * FROM CORREIO WHERE CONTROLE = 50")).Open(true);
    // The row is carried into the reader's own CORREIOCDS before show(), because the query lives
    // only until this function ends.
    ClonaRegistro(*cmd->DataSet(), telefone.CORREIOCDS);
    telefone.CORREIOCDS.First();
    telefone.show();
}

// An answer from the reader opens a new message with the reader's texts; the composer goes away when closed.
TEST_F(Composicao, AnAnswerFromTheReaderOpensANewMessageWithItsTexts)
{
    TComposicaoCorreio composicao;
    EXPECT_FALSE(composicao.Aberto());
    const TRespostaCorreio resposta = RespostaABeto(QStringLiteral("\n\nEm 01/12/2026 BETO escreveu:\ntexto simples"));
    TestUi::TModalScript script;
    script.On<TFCORREIO>([&](TFCORREIO &f) {
        EXPECT_TRUE(composicao.Aberto());
        EXPECT_TRUE(f.Respondendo);
        EXPECT_FALSE(f.Encaminhando);
        EXPECT_TRUE(f.WINCLUSAO);
        EXPECT_EQ(f.EDITPARAUSRNOME->text(), QStringLiteral("BETO"));
        EXPECT_EQ(f.EDITTITULO->text(), QStringLiteral("Re: ANTIGA"));
        EXPECT_EQ(f.redtOBSERVACOES2->toPlainText(), resposta.Corpo);
        f.close();
    });
    // Returns after the composer has closed, so the script above must be registered first and the
    // form has to be closed inside it.
    composicao.Abre(resposta);
    EXPECT_EQ(script.Shown().size(), 1u);
    // A closed composer is deleted through a posted event. No event loop runs here, so the
    // deletion is delivered by hand before Aberto() is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(composicao.Aberto());
}

// A telephone note is answered while an answer is being written: the user is told, the draft stays
// whole and is saved, and the note's answer opens once that composer has closed.
TEST_F(Composicao, AnAnswerAskedForWhileWritingWaitsAndKeepsTheDraft)
{
    Log({NotaDeDino()});
    auto composicao = std::make_shared<TComposicaoCorreio>();
    // Makes this composer the one the reader's "Responder" reaches, so that the note's answer
    // meets the draft already open. It is taken out again at the end of the test.
    DefineComposicaoCorreio(composicao);
    const TRespostaCorreio resposta = RespostaABeto(QStringLiteral("\r\n\r\nEm 15/03/2026 09:00:00, BETO escreveu:\r\nPosso?"));
    TestUi::TModalScript script;
    script.On<TFCORREIO>([&](TFCORREIO &f) {
        // The caret goes to the start so that the reply stands above the quoted text, which the
        // check for "Pode sim." at the start of the stored body relies on.
        f.redtOBSERVACOES2->moveCursor(QTextCursor::Start);
        f.redtOBSERVACOES2->insertPlainText(QStringLiteral("Pode sim."));
        // Taken after the typing, so the later comparison covers the reply as well as the
        // quotation.
        const QString rascunho = f.redtOBSERVACOES2->toPlainText();
        // The note falls due: its reader comes up over the composer and the user answers it.
        TFCORREIOVER telefone;
        MostraNotaDeDino(telefone);
        TestUi::Acionar(telefone, QStringLiteral("BOTAORESPONDER"));
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        EXPECT_EQ(Servicos->Mensagens()[0].Texto,
                  QStringLiteral("Existe uma mensagem sendo escrita no correio interno.\r\nConclua ou cancele essa "
                                 "mensagem e feche a janela: a nova mensagem será aberta em seguida."));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.EDITPARAUSRNOME->text(), QStringLiteral("BETO"));
        EXPECT_EQ(f.EDITTITULO->text(), QStringLiteral("Re: ANTIGA"));
        EXPECT_EQ(f.redtOBSERVACOES2->toPlainText(), rascunho);
        EXPECT_TRUE(f.WINCLUSAO);
        telefone.close();
        f.BOTAOGRAVARClick();
        EXPECT_EQ(Caixas->Count(), 0) << Caixas->LastText().toStdString();
        // Closing this composer is what lets the waiting answer open; the second step of the
        // script then receives it.
        f.close();
    });
    script.On<TFCORREIO>([&](TFCORREIO &f) {
        EXPECT_TRUE(f.Respondendo);
        EXPECT_EQ(f.EDITPARAUSRNOME->text(), QStringLiteral("DINO"));
        EXPECT_EQ(f.EDITTITULO->text(), QStringLiteral("Re: LIGAR PARA O CLIENTE"));
        // Only the end is compared, as the date and time of the heading come before it. The line
        // break of the reader's text reads as a single \n in the editor.
        EXPECT_TRUE(f.redtOBSERVACOES2->toPlainText().endsWith(QStringLiteral("DINO escreveu:\nCliente 123")))
            << f.redtOBSERVACOES2->toPlainText().toStdString();
        f.close();
    });
    composicao->Abre(resposta);
    // Abre comes back after both composers have been shown and closed, so the answer that waited
    // is opened within this same call.
    EXPECT_EQ(script.Pending(), 0);
    // the note's number moved the generator past it
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("50 ANA/-"), QStringLiteral("51 BETO/-")}));
    EXPECT_TRUE(ColunaLog(QStringLiteral("SELECT OBSERVACOES FROM CORREIO WHERE PARAUSRNOME = 'BETO'"))
                    .at(0).startsWith(QStringLiteral("Pode sim.")));
    DefineComposicaoCorreio(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Responder" pressed twice on the note while an answer is being written: the user is told each
// time, and once that composer has closed the note's answer opens once, not twice.
TEST_F(Composicao, AnAnswerAskedForTwiceWhileWritingOpensOnce)
{
    Log({NotaDeDino()});
    auto composicao = std::make_shared<TComposicaoCorreio>();
    DefineComposicaoCorreio(composicao);
    const TRespostaCorreio resposta = RespostaABeto(QStringLiteral("\r\n\r\nEm 15/03/2026 09:00:00, BETO escreveu:\r\nPosso?"));
    TestUi::TModalScript script;
    script.On<TFCORREIO>([&](TFCORREIO &f) {
        TFCORREIOVER telefone;
        MostraNotaDeDino(telefone);
        TestUi::Acionar(telefone, QStringLiteral("BOTAORESPONDER"));
        // The same button is pressed again while the first request is still waiting. The user is
        // told a second time with the same text, but the request must not be queued twice.
        TestUi::Acionar(telefone, QStringLiteral("BOTAORESPONDER"));
        ASSERT_EQ(Servicos->Mensagens().size(), 2u);
        EXPECT_EQ(Servicos->Mensagens()[1].Texto, Servicos->Mensagens()[0].Texto);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.EDITTITULO->text(), QStringLiteral("Re: ANTIGA"));
        telefone.close();
        // Closed without saving: the waiting answer opens whether the draft was saved or given up.
        f.close();
    });
    script.On<TFCORREIO>([&](TFCORREIO &f) {
        EXPECT_TRUE(f.Respondendo);
        EXPECT_EQ(f.EDITPARAUSRNOME->text(), QStringLiteral("DINO"));
        EXPECT_EQ(f.EDITTITULO->text(), QStringLiteral("Re: LIGAR PARA O CLIENTE"));
        f.close();
    });
    composicao->Abre(resposta);
    EXPECT_EQ(script.Pending(), 0);
    // Two composers in all, the draft and one answer to the note; a request queued twice would
    // show a third.
    EXPECT_EQ(script.Shown().size(), 2u);
    EXPECT_FALSE(composicao->Aberto());
    DefineComposicaoCorreio(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
