// Supervisor authorisation: the look-ups, the logging of a grant with its alert mail, the dialog.
#include "MailErpFixture.h"
#include "Rtl.SysUtils.h"
#include "UAutSenha.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Messages.h"
#include "UiTest.h"
#include "LinhaTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDate>
#include <QDir>
#include <QFile>

namespace {

const QString Form = QStringLiteral("FCORREIO");

// Each test starts from the same seeded accounts and two separate places to look for messages:
// Mensagens records what goes through the Ui message service, while Servicos, inherited from the
// base fixture, records what the user services were asked to show. A check against one says
// nothing about the other.
class Autorizacao : public MailErpTest {
protected:
    void SetUp() override
    {
        MailErpTest::SetUp();
        // A fatal assertion in the base SetUp leaves that function but not this one, so without
        // this return the inserts would run against a fixture that is not ready.
        if (HasFatalFailure()) return;
        // The key must be in place before the rows are built, because aut passes it to
        // EmbaralhaSenha for each password. Changing it later would leave stored passwords
        // scrambled under a key other than the one in force.
        Variaveis().ChaveSenha = QStringLiteral("CHAVE-DE-TESTE");
        // A null status becomes an SQL NULL, not an empty text. The three texts go through one arg
        // call, which replaces them together, so a scrambled password that happens to hold "%5" is
        // not taken for a placeholder. QuotedStr keeps a quote inside it from ending the literal.
        const auto aut = [&](int codigo, int empresa, const char *nome, const QString &senha, const char *status) {
            return QStringLiteral("INSERT INTO AUT (CODIGO, EMPCODIGO, NOME, SENHA, STATUS) VALUES (%1, %2, '%3', %4, %5)")
                .arg(codigo).arg(empresa).arg(QString::fromLatin1(nome),
                                              Rtl::QuotedStr(EmbaralhaSenha(senha, Variaveis().ChaveSenha)),
                                              status ? Rtl::QuotedStr(QString::fromLatin1(status)) : QStringLiteral("NULL"));
        };
        const auto autp = [&](int codigo, int empresa) {
            return QStringLiteral("INSERT INTO AUTP (AUTCODIGO, EMPCODIGO, FORMULARIO) VALUES (%1, %2, 'FCORREIO')")
                .arg(codigo).arg(empresa);
        };
        // The accounts differ by one trait each: BRUNO is the plain good case, CARLA is inactive,
        // SUPERVISOR and DIEGO have no AUTP row, ELISA belongs to company 2, FABIO is in company 1
        // but his AUTP row is in company 2, GUTO has a lower-case password and HUGO a status with
        // blanks around it. Several tests depend on these traits, so changing one row can alter
        // the authoriser list as well as the refusals.
        Principal({aut(1, 1, "BRUNO", QStringLiteral("SENHA1"), "ATIVO"), aut(2, 1, "CARLA", QStringLiteral("SENHA2"), "INATIVO"),
                   aut(3, 1, "SUPERVISOR", QStringLiteral("MESTRE"), nullptr), aut(4, 1, "DIEGO", QStringLiteral("SENHA4"), nullptr),
                   aut(5, 2, "ELISA", QStringLiteral("SENHA5"), nullptr), aut(6, 1, "FABIO", QStringLiteral("SENHA6"), nullptr),
                   aut(7, 1, "GUTO", QStringLiteral("senha7"), nullptr), aut(8, 1, "HUGO", QStringLiteral("SENHA8"), " INATIVO "),
                   autp(1, 1), autp(2, 1), autp(5, 2), autp(6, 2), autp(7, 1), autp(8, 1),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (1, 1, 'ANA', 'G1', NULL)"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (2, 1, 'BETO', 'G1', NULL)")});
        Ui::SetMessageService(Mensagens);
    }
    void TearDown() override
    {
        Ui::SetMessageService(nullptr);
        MailErpTest::TearDown();
    }
    // COUNT yields one row even for an empty table, so front() has something to read. The cast is
    // there because ColunaLog hands back text.
    int LinhasLog() const { return ColunaLog(QStringLiteral("SELECT CAST(COUNT(*) AS VARCHAR(9)) FROM LOG")).front().toInt(); }
    int LinhasCorreio() const
    {
        return ColunaLog(QStringLiteral("SELECT CAST(COUNT(*) AS VARCHAR(9)) FROM CORREIO")).front().toInt();
    }
    // Reads the user services' messages, not the Mensagens member of this fixture, which belongs
    // to the Ui message service.
    std::vector<QString> TextosMensagem() const
    {
        std::vector<QString> r;
        for (const auto &m : Servicos->Mensagens()) r.push_back(m.Texto);
        return r;
    }
    // Fills the dialog and presses "&Autorizar".
    static void Autoriza(TFAutSenha &f, const QString &nome, const QString &senha, const QString &justificativa = {})
    {
        f.editNOME->setCurrentText(nome);
        // insert() adds at the cursor instead of replacing the content, so the field is emptied
        // first; otherwise a second call on the same dialog would join two passwords.
        f.editSENHA->clear();
        f.editSENHA->insert(senha);
        f.memoOBSERVACAO->setPlainText(justificativa);
        f.BotaoCONFORMAR->click();
    }
    // GoogleTest builds a new fixture object for each test, so the count of shown messages starts
    // from zero every time.
    std::shared_ptr<Ui::TScriptedMessageService> Mensagens = std::make_shared<Ui::TScriptedMessageService>();
};

// Leaves the type, the logging flag and the origin at their defaults. With neither a key nor a
// date the request matches no earlier grant, so a test that wants a match has to set one of them.
// The occurrence text is what ends up in LOG.ANTES and is compared there.
TLogAutorizacao Pedido(const QString &ocorrencia = QStringLiteral("Excluido correio 7"))
{
    TLogAutorizacao a;
    a.SetForm(Form);
    a.SetTextoAutorizacao(QStringLiteral("Excluir correio interno 7"));
    a.SetTextoOcorrencia(ocorrencia);
    return a;
}

TEST_F(Autorizacao, DefaultsAndTexts)
{
    TLogAutorizacao a;
    EXPECT_EQ(a.GetTipoAutorizacao(), TTipoAutorizacao::taExlusao);
    EXPECT_EQ(a.GetCorFundo(), TColor(16311512));
    EXPECT_TRUE(a.GetGravarLOG());
    EXPECT_TRUE(a.GetQuebrarLinhaTextoAutorizacao());
    EXPECT_FALSE(a.GetJustificar());
    // Zero acts as "no particular operation" in the exemption look-up: the test further down gets
    // a match for code 0 against a row that holds 7.
    EXPECT_EQ(a.Operacao(), 0);
    EXPECT_EQ(a.GetCorreio().PrioridadeEx(), TPrioridadeCorreio::tpNormal);
    EXPECT_EQ(a.GetCorreio().DeUsrNomeEx(), QStringLiteral("ERPQUVA"));
    const std::vector<std::pair<TTipoAutorizacao, QString>> textos = {
        {TTipoAutorizacao::taExlusao, QStringLiteral("Exclusão")}, {TTipoAutorizacao::taInclusao, QStringLiteral("Inclusão")},
        {TTipoAutorizacao::taAlteracao, QStringLiteral("Alteração")},
        {TTipoAutorizacao::taAtualizacao, QStringLiteral("Atualização")}, {TTipoAutorizacao::taBaixa, QStringLiteral("Baixa")},
        {TTipoAutorizacao::taBloqueio, QStringLiteral("Bloqueio")},
        {TTipoAutorizacao::taCancelamento, QStringLiteral("Cancelamento")},
        {TTipoAutorizacao::taLiberacao, QStringLiteral("Liberação")}};
    // One object is taken through the whole list, so the text has to follow the current type and
    // not the one it was created with.
    for (const auto &[t, s] : textos) {
        a.SetTipoAutorizacao(t);
        EXPECT_EQ(a.GetTipoAutorizacaoStr(), s);
    }
}

TEST_F(Autorizacao, EarlierGrantByKeyOrByDateAndTime)
{
    // The row carries both a key and a date with time, so both ways of matching can be tried
    // against the same grant.
    Log({QStringLiteral("INSERT INTO LOG (EMPCODIGO, TABELA, ANTES, CONTROLEORIGEM, DATAOCORRENCIA, HORAOCORRENCIA) "
                        "VALUES (1, 'FCORREIO', 'Excluido correio 7', 42, '2026-01-02', '10:00:00')")});
    TLogAutorizacao a = Pedido();
    // The key is given as text while the column holds the number 42. Moving to 43 changes nothing
    // else, so the key alone explains the different answer.
    a.SetControleOrigem(QStringLiteral("42"));
    EXPECT_TRUE(AutorizacaoJaConcedida(a));
    a.SetControleOrigem(QStringLiteral("43"));
    EXPECT_FALSE(AutorizacaoJaConcedida(a));
    // With a date the key is not looked at: date and time decide.
    a.SetDataOrigem(Rtl::EncodeDate(2026, 1, 2));
    // The key is still 43, which has just failed, so a match here can come from nothing but the
    // date and time.
    a.SetHoraOrigem(QStringLiteral("10:00:00"));
    EXPECT_TRUE(AutorizacaoJaConcedida(a));
    // One second off is enough to miss: the time is compared exactly, not within a span.
    a.SetHoraOrigem(QStringLiteral("10:00:01"));
    EXPECT_FALSE(AutorizacaoJaConcedida(a));
    // Neither key nor date (the mail program's delete) never matches.
    TLogAutorizacao b = Pedido();
    EXPECT_FALSE(AutorizacaoJaConcedida(b));
    // Another occurrence text, same key.
    TLogAutorizacao c = Pedido(QStringLiteral("outra"));
    c.SetControleOrigem(QStringLiteral("42"));
    EXPECT_FALSE(AutorizacaoJaConcedida(c));

    // Solicitar reports a logged grant without asking; without GravarLOG it does not look.
    a.SetHoraOrigem(QStringLiteral("10:00:00"));
    // No dialog script is installed at this point; the answer has to come from the LOG row, since
    // a.SetHoraOrigem has put the matching time back.
    EXPECT_TRUE(a.Solicitar(true, false, true));
    // The row that matched in the call before is still in LOG, so the flag is what turns the
    // answer to false.
    a.SetGravarLOG(false);
    EXPECT_FALSE(a.Solicitar(true, false, false));
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

TEST_F(Autorizacao, ExemptionForTheFormAndItsOperation)
{
    // ANA is the user logged in. Her row is tied to operation 7, while BETO's row has no
    // operation, so the FY check can fail on the user name and not on the code.
    Principal({QStringLiteral("INSERT INTO AUTE (AUTCODIGO, USRNOME, FORMULARIO, OPECODIGO) VALUES (1, 'ANA', 'FX', 7)"),
               QStringLiteral("INSERT INTO AUTE (AUTCODIGO, USRNOME, FORMULARIO, OPECODIGO) VALUES (1, 'BETO', 'FY', NULL)")});
    // Code 0 matches the row for operation 7, whereas 8 does not: a code is compared when one is
    // given, and with 0 the user and form are enough.
    EXPECT_TRUE(UsuarioIsentoAutorizacao(QStringLiteral("FX"), 0));
    EXPECT_TRUE(UsuarioIsentoAutorizacao(QStringLiteral("FX"), 7));
    EXPECT_FALSE(UsuarioIsentoAutorizacao(QStringLiteral("FX"), 8));
    EXPECT_FALSE(UsuarioIsentoAutorizacao(QStringLiteral("FY"), 0));  // BETO's
    TLogAutorizacao a = Pedido();
    a.SetForm(QStringLiteral("FX"));
    a.Operacao(7);
    EXPECT_TRUE(a.Solicitar(true, false, true));
    // Another operation code: the dialog is asked.
    a.Operacao(8);
    // The script has to exist before Solicitar is called, because a modal dialog blocks the caller
    // until something inside it closes it.
    TestUi::TModalScript script;
    script.On<TFAutSenha>([](TFAutSenha &f) { f.BotaoCANCELAR->click(); });
    EXPECT_FALSE(a.Solicitar(false, false, true));
    EXPECT_TRUE(Servicos->Mensagens().empty());
    // SolicitaAutorizacao looks at the form alone.
    EXPECT_TRUE(SolicitaAutorizacao(TTipoAutorizacao::taExlusao, QStringLiteral("FX"), {}, {}, {}, 0, {}, clBtnFace, false, {}, {}));
}

TEST_F(Autorizacao, GrantLoggedWithAndWithoutBeforeAndAfter)
{
    // A fixed terminal name lets the test compare the whole LOG row as one string.
    Variaveis().Terminal = QStringLiteral("T07");
    TLogAutorizacao a = Pedido();
    a.SetControleOrigem(QStringLiteral("15"));
    a.SetDataOrigem(Rtl::EncodeDate(2026, 3, 4));
    a.SetHoraOrigem(QStringLiteral("08:09:10"));
    a.SetTipoAutorizacao(TTipoAutorizacao::taBaixa);
    GravaLogAutorizacao(a, QStringLiteral("BRUNO"), QStringLiteral("porque sim"));
    // In SQL a concatenation is NULL as soon as one part is NULL, so this comparison also proves
    // that none of the columns was left unset. DEPOIS comes back as a single blank, seen between
    // the last two bars.
    EXPECT_EQ(ColunaLog(QStringLiteral(
                  "SELECT EMPCODIGO || '|' || TABELA || '|' || USRNOME || '|' || USRNOMEAUT || '|' || TERMINAL || '|' || "
                  "DATAOCORRENCIA || '|' || HORAOCORRENCIA || '|' || TIPOOCORRENCIA || '|' || TEXTOLOG || '|' || "
                  "OBSERVACAO || '|' || CONTROLEORIGEM || '|' || ANTES || '|' || DEPOIS || '|' FROM LOG")),
              std::vector<QString>{QStringLiteral("1|FCORREIO|ANA|BRUNO|T07|2026-03-04|08:09:10|Baixa|Excluir correio "
                                                  "interno 7|porque sim|15|Excluido correio 7| |")});
    // The logged grant answers the next request.
    EXPECT_TRUE(AutorizacaoJaConcedida(a));
    EXPECT_EQ(LinhasCorreio(), 0);  // no recipients, no mail

    Log({QStringLiteral("DELETE FROM LOG")});
    TLogAutorizacao b = Pedido();
    // With the flag off a row is still written, but without the origin key and the before and
    // after texts. It records the grant, yet holds nothing that a later look-up could match.
    b.SetGravarLOG(false);
    GravaLogAutorizacao(b, QStringLiteral("BRUNO"), QString());
    // COALESCE gives each NULL a visible marker so that it does not swallow the whole string. TRIM
    // is needed because IIF brings its two literals to a common length, which pads 'hoje' to the
    // five characters of 'outro'.
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT COALESCE(CONTROLEORIGEM, -1) || '|' || COALESCE(ANTES, '<null>') || '|' || "
                                       "COALESCE(DEPOIS, '<null>') || '|' || TRIM(IIF(DATAOCORRENCIA = CURRENT_DATE, 'hoje', "
                                       "'outro')) FROM LOG")),
              std::vector<QString>{QStringLiteral("-1|<null>|<null>|hoje")});
    // The request set no time, so the value is the moment of writing and can be checked by its
    // shape alone.
    const QString hora = ColunaLog(QStringLiteral("SELECT HORAOCORRENCIA FROM LOG")).front();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(hora).hasMatch()) << hora.toStdString();
}

TEST_F(Autorizacao, AlertMailOnlyWithRecipients)
{
    TLogAutorizacao a = Pedido();
    // A group is expanded to its members: G1 holds ANA and BETO, so one grant produces two CORREIO
    // rows.
    a.GetCorreio().ParaUsrGrupoEx(QStringLiteral("G1"));
    // With an empty authoriser name the mail body names the logged-in user, ANA, as the one who
    // authorised.
    GravaLogAutorizacao(a, QString(), QStringLiteral("conferido"));
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT PARAUSRNOME || '|' || TITULO || '|' || DEUSRNOME || '|' || PRIORIDADE "
                                       "FROM CORREIO ORDER BY PARAUSRNOME")),
              (std::vector<QString>{QStringLiteral("ANA|Alerta de autorização: Exclusão |ERPQUVA|NORMAL"),
                                    QStringLiteral("BETO|Alerta de autorização: Exclusão |ERPQUVA|NORMAL")}));
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT FIRST 1 OBSERVACOES FROM CORREIO")).front(),
              QStringLiteral("Excluido correio 7\r\n\r\nSolicitado por: ANA\r\n\r\nAutorizado por: ANA\r\n\r\n"
                             "Justificativa : conferido\r\n"));
    // The lines built for the alert are taken out of the request again. If they stayed, a second
    // use of the same object would send the old text along with the new.
    EXPECT_TRUE(a.GetCorreio().Observacoes().isEmpty());
}

TEST_F(Autorizacao, FailedAlertLeavesNoGrant)
{
    TLogAutorizacao a = Pedido();
    // This recipient makes the sending of the mail fail, which is after the grant itself has been
    // inserted.
    a.GetCorreio().ParaUsrNomeEx(UsuarioFalha());
    EXPECT_THROW(GravaLogAutorizacao(a, QStringLiteral("BRUNO"), {}), Exception);
    // The grant and its alert share one transaction: the failed mail takes the LOG row with it,
    // and the transaction must not be left open for the next caller.
    EXPECT_EQ(LinhasLog(), 0);
    EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));

    // Through the dialog: the failure is shown, the dialog stays, and the cancel tells the truth.
    bool ficouAberto = false;
    TestUi::TModalScript script;
    script.On<TFAutSenha>([&](TFAutSenha &f) {
        Autoriza(f, QStringLiteral("BRUNO"), QStringLiteral("SENHA1"));
        // Read before the cancel click, since that click closes the dialog and would hide whether
        // the failure had closed it already.
        ficouAberto = f.isVisible() && f.result() != QDialog::Accepted;
        // Waits for the failure to reach the Ui message service before cancelling, so that it is
        // not lost behind the closing dialog.
        EXPECT_TRUE(TestUi::WaitFor([&] { return Mensagens->Count() > 0; }));
        f.BotaoCANCELAR->click();
    });
    EXPECT_FALSE(SolicitaAutorizacao(TTipoAutorizacao::taExlusao, Form, QStringLiteral("Excluir"),
                                     QStringLiteral("Excluido"), {}, 0, {}, clBtnFace, false, {}, UsuarioFalha()));
    EXPECT_TRUE(ficouAberto);
    // Fatal on purpose, as the next check indexes the first message. The failure is expected here
    // and the refusal in Servicos, so each message is looked for in its own place.
    ASSERT_EQ(Mensagens->Count(), 1);
    EXPECT_TRUE(Mensagens->Shown()[0].Text.contains(QStringLiteral("Não foi possível enviar correio para esta operação.")));
    EXPECT_EQ(TextosMensagem(), std::vector<QString>{QStringLiteral("Autorização não concedida para esta operação")});
    EXPECT_EQ(LinhasLog(), 0);
}

// The user services that run a step each time a statement is logged (the log's header asks for
// the active form's caption right before the statement goes to the server).
class TServicosAoRegistrar : public TServicosRoteiro {
public:
    std::function<void()> AoRegistrar;
    QString TituloFormularioAtivo() override
    {
        // The hook runs before the base call, and so before the statement is sent. The test for an
        // empty function matters because calling an empty std::function throws.
        if (AoRegistrar) AoRegistrar();
        return TServicosRoteiro::TituloFormularioAtivo();
    }
};

// The link goes as the alert mail of a grant is sent: the grant and its alert are written again
// once the server is back, the alert with the same body (the caller's rich text too).
TEST_F(Autorizacao, AnAlertSentAgainAfterALostLinkKeepsItsBody)
{
    // Switches on the statement log, which this test needs twice: its header request drives the
    // hook, and its file shows the order of the inserts.
    Variaveis().GravaLog = QStringLiteral("SIM");
    ASSERT_TRUE(QDir().mkpath(Variaveis().PastaServidor + QStringLiteral("LOG")));
    const QString arquivoLog = Variaveis().PastaServidor + QStringLiteral("LOG/") + Variaveis().Terminal +
                               QStringLiteral("LOGSQL") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                               QStringLiteral(".TXT");
    struct TCaso {
        const char *Descricao;
        const char *Rico;  // the caller's rich body; none: the occurrence opens the lines
        QString Linhas;
    };
    const QString fim = QStringLiteral("\r\n\r\nSolicitado por: ANA\r\n\r\nAutorizado por: BRUNO\r\n\r\n"
                                       "Justificativa : conferido\r\n");
    // A rich body given by the caller replaces the occurrence text in the plain lines. The
    // expected Linhas for that case therefore start with the line breaks of fim, not with
    // "Excluido correio 7".
    const TCaso casos[] = {{"plain body", nullptr, QStringLiteral("Excluido correio 7") + fim},
                           {"with the caller's rich body", "Pedido 7 cancelado pelo cliente", fim}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        Log({QStringLiteral("DELETE FROM LOG"), QStringLiteral("DELETE FROM CORREIO")});
        // The file is named by terminal and day, so both cases write to the same one. Without the
        // removal the second case would find the first case's inserts at the top.
        QFile::remove(arquivoLog);
        auto servicos = std::make_shared<TServicosAoRegistrar>();
        DefineServicosUsuario(servicos);
        // The grant's insert is logged first, then the alert's: as the alert's goes to the server,
        // its link ends.
        int registrados = 0;
        // Statement 1 is the insert into LOG and statement 2 the one into CORREIO. Arming the cut
        // at 2, just before sending, makes the alert's own data the trigger. Because the test is
        // for equality, the repeated inserts count on to 3 and 4 and go through undisturbed.
        servicos->AoRegistrar = [&] {
            if (++registrados == 2) Proxy->CutOnNextClientData(false);
        };
        TLogAutorizacao a = Pedido();
        a.GetCorreio().ParaUsrNomeEx(QStringLiteral("BETO"));
        if (c.Rico)
            a.GetCorreio().AddObservacao2(QString::fromLatin1(c.Rico), 10, TAlinhamentoTexto::taEsquerda, clBlack, {},
                                          QStringLiteral("Courier New"));
        EXPECT_NO_THROW(GravaLogAutorizacao(a, QStringLiteral("BRUNO"), QStringLiteral("conferido")));
        // Puts the fixture's services back before the checks, so that later statements no longer
        // run a hook that refers to this case's local counter.
        DefineServicosUsuario(Servicos);
        std::vector<QString> textos;
        for (const auto &m : servicos->Mensagens()) textos.push_back(m.Texto);
        EXPECT_EQ(textos, std::vector<QString>{AvisoDesconexao});
        // the second statement logged was the alert's, the first attempt's
        QStringList insercoes;
        // "INSERT INTO CORREIO" is exactly 19 characters. The grant's line ends after "INSERT INTO
        // LOG(", at 16, so the cut leaves it whole.
        for (const QString &l : LeLinhas(arquivoLog))
            if (l.startsWith(QStringLiteral("INSERT INTO"))) insercoes << l.left(19);
        // Looks at the first two inserts and ignores those of the second attempt, which follow in
        // the same file.
        EXPECT_EQ(insercoes.mid(0, 2), (QStringList{QStringLiteral("INSERT INTO LOG("), QStringLiteral("INSERT INTO CORREIO")}));
        // One row, not two: the first attempt's grant was lost with the link, and the repeat did
        // not duplicate it.
        EXPECT_EQ(LinhasLog(), 1);
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT PARAUSRNOME || '|' || TITULO FROM CORREIO")),
                  std::vector<QString>{QStringLiteral("BETO|Alerta de autorização: Exclusão ")});
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT OBSERVACOES FROM CORREIO")), std::vector<QString>{c.Linhas});
        // Without a rich body the column may be NULL, and COALESCE turns that into an empty text
        // on which contains() simply answers false.
        const QString rico = ColunaLog(QStringLiteral("SELECT COALESCE(CAST(OBSERVACOES2 AS VARCHAR(30000)), '') FROM CORREIO")).at(0);
        EXPECT_EQ(rico.contains(QStringLiteral("Pedido 7 cancelado")), c.Rico != nullptr) << rico.toStdString();
        EXPECT_TRUE(a.GetCorreio().Observacoes().isEmpty());
    });
}

// Of the eight accounts three remain. CARLA drops out as inactive, SUPERVISOR as reserved, ELISA
// by company, and DIEGO and FABIO because they have no AUTP row for the form in company 1.
TEST_F(Autorizacao, AuthoriserListLeavesOutInactiveReservedOtherCompanyAndUnlisted)
{
    TLogAutorizacao a = Pedido();
    QStringList itens;
    QString rotulo, painel;
    TestUi::TModalScript script;
    script.On<TFAutSenha>([&](TFAutSenha &f) {
        // Values are copied out while the dialog is open, because it no longer exists once
        // Solicitar has returned.
        for (int i = 0; i < f.editNOME->count(); ++i) itens << f.editNOME->itemText(i);
        rotulo = f.LblDATA->text();
        painel = f.statBarEmp->Panels.at(3).Text;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Autorizações especiais"));
        EXPECT_EQ(f.memoTexto->toPlainText(), QStringLiteral("Excluir correio interno 7"));
        EXPECT_TRUE(f.editNOME->currentText().isEmpty());
        f.BotaoCANCELAR->click();
    });
    EXPECT_FALSE(a.Solicitar(false, true, true));
    // The list compares STATUS as stored: HUGO's " INATIVO " stays listed (and is refused on "&Autorizar").
    EXPECT_EQ(itens, (QStringList{QStringLiteral("BRUNO"), QStringLiteral("GUTO"), QStringLiteral("HUGO")}));
    EXPECT_TRUE(rotulo.startsWith(QStringLiteral("  Usuário logado sistema :  ANA    ") + Rtl::DateToStr(Rtl::Date()) +
                                  QStringLiteral("   ")));
    EXPECT_EQ(painel, Form);
}

TEST_F(Autorizacao, KeysMoveBetweenControlsAndEscNeverCloses)
{
    TLogAutorizacao a = Pedido();
    QStringList focos;
    bool visivel = false;
    TestUi::TModalScript script;
    script.On<TFAutSenha>([&](TFAutSenha &f) {
        // Qt reports a focus widget for the active window alone, so without this call the focus
        // checks would find nothing.
        QApplication::setActiveWindow(&f);
        const auto foco = [&] {
            QWidget *w = QApplication::focusWidget();
            if (w && w->parentWidget() == f.editNOME) w = f.editNOME;  // the combo's own edit
            return w ? w->objectName() : QString();
        };
        // Sets the focus itself before each key, so a step does not depend on where the one before
        // it ended. For the combo the key goes to its inner line edit, the widget that really
        // receives typing.
        const auto tecla = [&](QWidget *w, Qt::Key k) {
            w->setFocus();
            QTest::keyClick(w == f.editNOME ? static_cast<QWidget *>(f.editNOME->lineEdit()) : w, k);
            focos << foco();
        };
        tecla(f.editNOME, Qt::Key_Return);       // next: the password
        tecla(f.editNOME, Qt::Key_Down);         // the name keeps its arrows
        tecla(f.editSENHA, Qt::Key_Down);        // next: the justification
        tecla(f.editSENHA, Qt::Key_Up);          // back: the name
        tecla(f.memoOBSERVACAO, Qt::Key_Return);  // no line break: the next control
        tecla(f.editSENHA, Qt::Key_Escape);      // back, and the dialog stays
        EXPECT_FALSE(f.memoOBSERVACAO->toPlainText().contains(QLatin1Char('\n')));
        visivel = f.isVisible();
        f.BotaoCANCELAR->click();
    });
    EXPECT_FALSE(a.Solicitar(false, false, true));
    EXPECT_EQ(focos, (QStringList{QStringLiteral("editSENHA"), QStringLiteral("editNOME"), QStringLiteral("memoOBSERVACAO"),
                                  QStringLiteral("editNOME"), QStringLiteral("BotaoCONFORMAR"), QStringLiteral("editNOME")}));
    EXPECT_TRUE(visivel);
}

// Enter on a focused button presses it once: "&Autorizar" grants, "&Cancelar" refuses. The form's
// own keys stay with its fields.
TEST_F(Autorizacao, EnterOnAFocusedButtonPressesIt)
{
    for (const bool autorizar : {true, false})
        for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) TestLinha::Rodar(std::string(autorizar ? "Autorizar, " : "Cancelar, ") + t.Nome, [&] {
            Log({QStringLiteral("DELETE FROM LOG")});
            Servicos->Chamadas.clear();
            TLogAutorizacao a = Pedido();
            int cliques = 0;
            TestUi::TModalScript script;
            script.On<TFAutSenha>([&](TFAutSenha &f) {
                QApplication::setActiveWindow(&f);
                f.editNOME->setCurrentText(QStringLiteral("BRUNO"));
                f.editSENHA->insert(QStringLiteral("SENHA1"));
                QPushButton *botao = autorizar ? f.BotaoCONFORMAR : f.BotaoCANCELAR;
                // Counts presses separately from the outcome: a key handled both by the button and
                // by the form would still grant or refuse correctly, but would count 2.
                QObject::connect(botao, &QPushButton::clicked, [&cliques] { ++cliques; });
                ASSERT_TRUE(TestUi::TeclaNoFoco(*botao, t.Key, t.Mods));
                if (f.isVisible()) f.BotaoCANCELAR->click();  // still open: the key did nothing
            });
            EXPECT_EQ(a.Solicitar(false, false, true), autorizar);
            EXPECT_EQ(cliques, 1);
            EXPECT_TRUE(Servicos->Chamadas.empty());
            EXPECT_EQ(LinhasLog(), autorizar ? 1 : 0);
        });
}

struct TCasoAutorizar {
    const char *Descricao;
    const char *Nome, *Senha, *Justificativa;
    bool Justificar;
    // Holds the expected refusal text and also decides the outcome, since the test takes a null
    // pointer as a grant and then checks the LOG row instead.
    const char *Mensagem;   // nullptr: granted
    // Tells apart the two ways a refusal is shown: the missing permission uses the system box, the
    // other refusals the ordinary message.
    bool CaixaSistema = false;
};

TEST_F(Autorizacao, AuthoriseChecksInOrder)
{
    // The typed password is raised to upper case before comparing: "senha1" opens BRUNO's SENHA1,
    // while GUTO's stored "senha7" can never be equalled. The justification is measured without
    // its outer blanks. Both boundary texts are 17 characters long as typed, but trim to 14, which
    // is refused, and 15, which is accepted.
    const std::vector<TCasoAutorizar> casos = {
        {"unknown name", "ZORRO", "SENHA1", "", false, "Nome do autorizador não cadastrado"},
        {"another company's authoriser", "ELISA", "SENHA5", "", false, "Nome do autorizador não cadastrado"},
        {"inactive", "CARLA", "SENHA2", "", false, "Autorizador inativo"},
        {"inactive with blanks", "HUGO", "SENHA8", "", false, "Autorizador inativo"},
        {"wrong password", "BRUNO", "SENHA9", "", false, "Senha inválida"},
        {"lower-case stored password never matches", "GUTO", "senha7", "", false, "Senha inválida"},
        {"blank justification", "BRUNO", "SENHA1", "   ", true, "Campo Justificativa deve ser preenchido."},
        {"14 characters", "BRUNO", "SENHA1", "  12345678901234 ", true,
         "Campo Justificativa deve ser preenchido com mínimo 15 carácteres."},
        {"no AUTP row for the form", "DIEGO", "SENHA4", "", false, "Autorizador não tem permissão para esta operação", true},
        {"AUTP row of another company", "FABIO", "SENHA6", "", false, "Autorizador não tem permissão para esta operação", true},
        {"15 characters", "BRUNO", "senha1", " 123456789012345 ", true, nullptr},
        {"SUPERVISOR needs no AUTP row", "SUPERVISOR", "MESTRE", "", false, nullptr},
    };
    for (const TCasoAutorizar &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        Log({QStringLiteral("DELETE FROM LOG")});
        Servicos->Chamadas.clear();
        TLogAutorizacao a = Pedido();
        a.SetJustificar(c.Justificar);
        bool aberto = false;
        QString foco;
        TestUi::TModalScript script;
        script.On<TFAutSenha>([&](TFAutSenha &f) {
            Autoriza(f, QString::fromUtf8(c.Nome), QString::fromUtf8(c.Senha), QString::fromUtf8(c.Justificativa));
            // Taken before the cancel click, because a refusal must leave the dialog open while a
            // grant has already closed it.
            aberto = f.result() != QDialog::Accepted;
            if (QApplication::focusWidget()) foco = QApplication::focusWidget()->objectName();
            if (aberto) f.BotaoCANCELAR->click();
        });
        const bool r = a.Solicitar(false, false, true);
        EXPECT_EQ(r, c.Mensagem == nullptr);
        if (c.Mensagem) {
            // Exactly one call also shows that the later cancel added no message of its own, as
            // the first argument of Solicitar is false. It is fatal because front() needs an
            // element.
            ASSERT_EQ(Servicos->Chamadas.size(), 1u);
            const TChamadaUsuario &m = Servicos->Chamadas.front();
            EXPECT_EQ(m.Texto, QString::fromUtf8(c.Mensagem));
            EXPECT_EQ(m.Titulo, QStringLiteral("Alerta"));
            EXPECT_EQ(m.Tipo, c.CaixaSistema ? TChamadaUsuario::CaixaSistema : TChamadaUsuario::Mensagem);
            EXPECT_EQ(LinhasLog(), 0);
        } else {
            EXPECT_TRUE(Servicos->Chamadas.empty());
            // The expected text is raised to upper case but not trimmed: blanks are ignored when
            // the length is checked and still stored.
            EXPECT_EQ(ColunaLog(QStringLiteral("SELECT USRNOMEAUT || '|' || COALESCE(OBSERVACAO, '') FROM LOG")),
                      std::vector<QString>{QString::fromUtf8(c.Nome) + QLatin1Char('|') +
                                           QString::fromUtf8(c.Justificativa).toUpper()});
            // The caller gets the justification back through the request object, in the same form
            // as the one logged.
            EXPECT_EQ(a.GetObservacao(), QString::fromUtf8(c.Justificativa).toUpper());
        }
    });
}

TEST_F(Autorizacao, CancelIsToldBySolicitaAlwaysAndBySolicitarOnlyWhenAsked)
{
    const auto cancela = [](TFAutSenha &f) { f.BotaoCANCELAR->click(); };
    {
        TestUi::TModalScript script;
        script.On<TFAutSenha>(cancela);
        EXPECT_FALSE(SolicitaAutorizacao(TTipoAutorizacao::taExlusao, Form, QStringLiteral("Excluir correio interno x"),
                                         QStringLiteral(" Excluido correio interno x"), {}, 0, {}, clBtnFace, false, {}, {}));
        EXPECT_EQ(TextosMensagem(), std::vector<QString>{QStringLiteral("Autorização não concedida para esta operação")});
    }
    for (bool exibir : {false, true}) {
        // Drops the refusal recorded by the block above or by the previous round; otherwise the
        // count for this round would include it.
        Servicos->Chamadas.clear();
        TestUi::TModalScript script;
        script.On<TFAutSenha>(cancela);
        TLogAutorizacao a = Pedido();
        EXPECT_FALSE(a.Solicitar(exibir, false, true));
        EXPECT_EQ(Servicos->Mensagens().size(), exibir ? 1u : 0u);
    }
    // The shared dialog pointer is null again after each way of asking, so no closed dialog is
    // left behind for the next request to find.
    EXPECT_TRUE(FAutSenha.isNull());
}

}  // namespace
