// The mail builder writing CORREIO rows on the log database.
#include "MailErpFixture.h"
#include "Rtf.Reader.h"
#include "Rtf.Writer.h"
#include "Rtl.SysUtils.h"
#include "UComandoSQL.h"
#include "u_DmLog.h"
#include "uCorreio.h"
#include "LinhaTest.h"

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Sends messages through the mail builder and reads the CORREIO rows back by SQL, so the checks
// see what was stored as well as what the call answered. SetUp puts four users in the main
// database; a test then fills a builder, calls Enviar and compares through Destinos, UmValor or
// CorposRicos. The first argument of Enviar clears the composed body after the send, and the
// second refuses a message that is already stored. Transactions opened by a test are shared with
// Enviar, which then leaves their end to the test. The digest test at the end needs no fixture.
class Correio : public MailErpTest {
protected:
    void SetUp() override
    {
        MailErpTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the inserts would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // The users cover the group rules: ANA is ATIVO and BETO has a NULL status, and both count
        // as active members of G1; CAIO is INATIVO and is passed over; DINO is in G2, so a send to
        // G1 does not reach him.
        Principal({QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (1, 1, 'ANA', 'G1', 'ATIVO')"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (2, 1, 'BETO', 'G1', NULL)"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (3, 1, 'CAIO', 'G1', 'INATIVO')"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (4, 1, 'DINO', 'G2', 'ATIVO')")});
    }
    // "PARAUSRNOME/PARAUSRGRUPO" of the rows in the order written.
    std::vector<QString> Destinos() const
    {
        // COALESCE is needed because || with a NULL operand gives NULL: a row addressed straight
        // to a user has no group and reads as ANA/-.
        return ColunaLog(QStringLiteral("SELECT PARAUSRNOME || '/' || COALESCE(PARAUSRGRUPO, '-') FROM CORREIO ORDER BY CONTROLE"));
    }
    QString UmValor(const QString &sql) const
    {
        const auto v = ColunaLog(sql);
        // The marker differs from an empty string, so a test expecting an empty value cannot pass
        // just because no row was written.
        return v.empty() ? QStringLiteral("<nenhuma linha>") : v.front();
    }
    // The rich bodies of the rows, by recipient.
    std::map<QString, QByteArray> CorposRicos() const
    {
        auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoLog));
        cmd->Add(QStringLiteral("SELECT PARAUSRNOME, OBSERVACOES2 FROM CORREIO")).Open(true);
        // Keyed by recipient, so rows to the same user fall on one entry: sends to ANA, BETO and
        // ANA again give two entries. The select has no ORDER BY, so which of ANA's rows stays is
        // not fixed.
        std::map<QString, QByteArray> r;
        TDataSet &ds = *cmd->DataSet();
        for (ds.First(); !ds.Eof(); ds.Next())
            r[ds.FieldByName(QStringLiteral("PARAUSRNOME")).AsString()] = ds.FieldByName(QStringLiteral("OBSERVACOES2")).AsBytes();
        return r;
    }
};

// One send to try. Usuarios and Grupos are lists separated by ';', Unico is the second argument of
// Enviar, and the message is sent Vezes times before the table is compared.
struct TCasoEnvio {
    const char *Descricao;
    const char *Usuarios, *Grupos;
    bool Unico;
    int Vezes;
    bool Esperado;  // the answer of the last call
    // Expected rows in the form Destinos gives, counting those of all the Vezes calls together.
    std::vector<const char *> Linhas;
};

TEST_F(Correio, OneRowPerRecipientUser)
{
    // Groups are expanded before the users named directly. ANA by name plus G1 first gives ANA/G1
    // and BETO/G1; with Unico the direct ANA is then dropped as already written, without it ANA/-
    // follows as a third row. An answer of false means the last call wrote nothing, even if an
    // earlier call did.
    const std::vector<TCasoEnvio> casos = {
        {"no recipients", "", "", false, 1, false, {}},
        {"blank recipients", " ; ", ";", false, 1, false, {}},
        {"two users", "ANA;BETO", "", false, 1, true, {"ANA/-", "BETO/-"}},
        {"a trailing ';' writes no row for nobody", "ANA;", "", false, 1, true, {"ANA/-"}},
        {"a doubled ';'", "ANA;;BETO", "", false, 1, true, {"ANA/-", "BETO/-"}},
        {"a group: its active members", "", "G1", false, 1, true, {"ANA/G1", "BETO/G1"}},
        {"groups before users", "DINO", "G1", false, 1, true, {"ANA/G1", "BETO/G1", "DINO/-"}},
        {"a group nobody belongs to", "", "G9", false, 1, false, {}},
        {"directly and through a group, unique: once", "ANA", "G1", true, 1, true, {"ANA/G1", "BETO/G1"}},
        {"without unique: twice", "ANA", "G1", false, 1, true, {"ANA/G1", "BETO/G1", "ANA/-"}},
        {"unique repeated: nothing more", "ANA;BETO", "", true, 2, false, {"ANA/-", "BETO/-"}},
        {"not unique repeated", "ANA", "", false, 2, true, {"ANA/-", "ANA/-"}},
    };
    for (const TCasoEnvio &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        // The cases share title and body, so rows left by one would make the unique sends of the
        // next find duplicates.
        Log({QStringLiteral("DELETE FROM CORREIO")});
        ICorreioPtr m = TCorreio::New();
        m->TituloEx(QStringLiteral("Aviso")).ParaUsrNomeEx(QString::fromUtf8(c.Usuarios)).ParaUsrGrupoEx(QString::fromUtf8(c.Grupos));
        bool r = false;
        // The body is added again on each turn because Enviar(true, ...) clears it; a second send
        // with an empty body would be a different message and the unique case would write it.
        // Recipients and title are set once and outlast the clearing.
        for (int i = 0; i < c.Vezes; ++i) r = m->AddLinha(QStringLiteral("corpo")).Enviar(true, c.Unico);
        EXPECT_EQ(r, c.Esperado);
        std::vector<QString> esperadas;
        for (const char *l : c.Linhas) esperadas.push_back(QString::fromUtf8(l));
        EXPECT_EQ(Destinos(), esperadas);
    });
}

TEST_F(Correio, UniqueWritesAgainWhenOneFieldChanges)
{
    ICorreioPtr m = TCorreio::New();
    // Sets the recipient and adds one line on each call, since the send clears the body; two calls
    // in a row therefore build equal messages.
    const auto envia = [&] { return m->ParaUsrNomeEx(QStringLiteral("ANA")).AddLinha(QStringLiteral("linha")).Enviar(true, true); };
    m->TituloEx(QStringLiteral("T1"));
    EXPECT_TRUE(envia());
    // Title, body, sender and recipient equal those of the row just written, so nothing is stored.
    EXPECT_FALSE(envia());
    m->TituloEx(QStringLiteral("T2"));
    EXPECT_TRUE(envia());
    m->DeUsrNomeEx(QStringLiteral("BETO"));
    EXPECT_TRUE(envia());
    // This line comes before the one the lambda adds, so the body sent is "outra" then "linha".
    m->AddLinha(QStringLiteral("outra"));
    EXPECT_TRUE(envia());
    // AddObservacao2 is reached through the concrete class; the cast is unchecked and relies on
    // New giving a TCorreio.
    static_cast<TCorreio &>(*m).AddObservacao2(QStringLiteral("rico"), 10, TAlinhamentoTexto::taEsquerda, clBlack, {},
                                                QStringLiteral("Arial"));
    EXPECT_TRUE(envia());
    // Another company is another mailbox.
    Variaveis().CodigoEmpresa = QStringLiteral("2");
    // Title and sender go back to those of the first send, ERPQUVA being the sender when none is
    // set. With the company as the difference, the row shows that uniqueness is kept per company.
    m->TituloEx(QStringLiteral("T1")).DeUsrNomeEx(QStringLiteral("ERPQUVA"));
    EXPECT_TRUE(envia());
    // One row for each true answer: two titles, the new sender, the extra line, the rich text and
    // the second company.
    EXPECT_EQ(Destinos().size(), 6u);
}

TEST_F(Correio, RowHoldsTheValuesAndTheDigest)
{
    TCorreio m;
    // The quotes in the title would break a statement built without escaping them.
    m.TituloEx(QStringLiteral("Título 'x'")).ParaUsrNomeEx(QStringLiteral("ANA")).PrioridadeEx(TPrioridadeCorreio::tpAlta);
    m.AddLinha(QStringLiteral("um")).AddLinha(QStringLiteral("dois"));
    const QString hash = m.ResourceHash(QStringLiteral("ANA"));
    // The digest runs over title, body lines each ended by CR LF, sender and recipient, joined
    // without separators. The company has no part in it.
    EXPECT_EQ(hash, TSvcAppCrypto::MD5(QStringLiteral("Título 'x'um\r\ndois\r\nERPQUVAANA")));
    const TDateTime antes = Rtl::Now();
    ASSERT_TRUE(m.Enviar(false, true));
    EXPECT_EQ(m.Observacoes(), (QStringList{QStringLiteral("um"), QStringLiteral("dois")}));  // kept without LimparAposEnvio
    // Joining the columns lets one comparison check the row, and since a NULL operand would make
    // the whole result NULL, a match also shows that none of them is NULL.
    EXPECT_EQ(UmValor(QStringLiteral("SELECT EMPCODIGO || '|' || TITULO || '|' || OBSERVACOES || '|' || DEUSRNOME || '|' || "
                                     "PRIORIDADE || '|' || IDLIDA || '|' || USUARIO || '|' || RESOURCEHASH || '|' || "
                                     "TRIM(IIF(OBSERVACOES2 IS NULL, 'sem rico', 'rico')) || '|' || CAST(DATA AS VARCHAR(10)) FROM CORREIO")),
              QStringLiteral("1|Título 'x'|um\r\ndois\r\n|ERPQUVA|ALTA|NAO LIDA|ANA|") + hash + QStringLiteral("|sem rico|") +
                  Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), Rtl::Date()));
    // Without a delivery time the message is due from its insertion.
    EXPECT_EQ(UmValor(QStringLiteral("SELECT TRIM(IIF(PROVERDATAHORA IS NULL, 'nulo', 'ok')) FROM CORREIO")), QStringLiteral("ok"));
    const QString hora = UmValor(QStringLiteral("SELECT HORA FROM CORREIO"));
    // The clock moves during the test, so the form hh:mm:ss is checked and not the value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(hora).hasMatch()) << hora.toStdString();
    (void)antes;

    // A delivery time goes into PROVERDATAHORA; without AUnique the hash is empty.
    Log({QStringLiteral("DELETE FROM CORREIO")});
    m.DataHoraEntregaEx(Rtl::EncodeDate(2031, 5, 6) + Rtl::EncodeTime(7, 8, 9, 0)).PrioridadeEx(TPrioridadeCorreio::tpBaixa);
    // The body kept by the first send goes out again here, and this time the first argument clears
    // it.
    ASSERT_TRUE(m.Enviar(true, false));
    EXPECT_TRUE(m.Observacoes().isEmpty());
    EXPECT_EQ(UmValor(QStringLiteral("SELECT CAST(PROVERDATAHORA AS VARCHAR(30)) || '|' || PRIORIDADE || '|' || COALESCE(RESOURCEHASH, '<null>') FROM CORREIO")),
              QStringLiteral("2031-05-06 07:08:09.0000|BAIXA|"));
}

// ANA comes before a user whose row fails, so one row is already written when the error arrives.
// Who opened the transaction decides whether that row survives.
TEST_F(Correio, ErrorOnTheSecondRow)
{
    const QString prefixo = QStringLiteral("Não foi possível enviar correio para esta operação.");
    const QString sufixo = QStringLiteral("\r\nAguarde alguns instantes e tente novamente.");
    {
        SCOPED_TRACE("the call owns the transaction: nothing is written");
        TCorreio m;
        m.ParaUsrNomeEx(QStringLiteral("ANA;") + UsuarioFalha()).AddLinha(QStringLiteral("x"));
        try {
            m.Enviar(true, false);
            // ADD_FAILURE records and does not throw, so the catch below is not entered by
            // mistake.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            // The three checks follow the order of the message: fixed opening, database error,
            // fixed ending.
            EXPECT_TRUE(e.Message().startsWith(prefixo + QStringLiteral("Erro ao executar Query"))) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Falha simulada no correio"))) << e.what();
            EXPECT_TRUE(e.Message().endsWith(sufixo)) << e.what();
        }
        EXPECT_TRUE(m.Observacoes().isEmpty());  // cleared also on failure
        EXPECT_TRUE(Destinos().empty());
        EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
    }
    {
        SCOPED_TRACE("the caller's transaction: left to the caller");
        // Opened before the send, so Enviar finds it active and neither commits nor rolls back.
        TDBXTransactionPtr t = dmLog()->IniciaTransacao(Variaveis().BancoLog);
        TCorreio m;
        m.ParaUsrNomeEx(QStringLiteral("ANA;") + UsuarioFalha());
        EXPECT_THROW(m.Enviar(true, false), Exception);
        EXPECT_TRUE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
        // The commit after the error keeps ANA's row, which shows that it was still pending in the
        // caller's transaction.
        dmLog()->CommitTransacao(t, Variaveis().BancoLog);
        EXPECT_EQ(Destinos(), std::vector<QString>{QStringLiteral("ANA/-")});
    }
}

TEST_F(Correio, RichBodyReadsBackWithItsFormats)
{
    TCorreio m;
    EXPECT_EQ(m.CountLinhasObs2(), 0);
    // Colours are numbers with blue in the high byte and red in the low one, so 0x0000FF is red
    // here and 0xFF0000 on the next call is blue.
    m.AddObservacao2(QStringLiteral("Pedido 12 liberado"), 14, TAlinhamentoTexto::taCentro, 0x0000FF, {},
                     QStringLiteral("Arial"));
    m.AddObservacao2(QStringLiteral("Cliente"), 9, TAlinhamentoTexto::taDireita, 0xFF0000, {}, QStringLiteral("Times New Roman"));
    EXPECT_EQ(m.CountLinhasObs2(), 2);
    m.ParaUsrNomeEx(QStringLiteral("ANA"));
    ASSERT_TRUE(m.Enviar(true, false));
    // Clearing after the send covers the rich body as well as the plain lines.
    EXPECT_EQ(m.CountLinhasObs2(), 0);

    QTextDocument d;
    Rtf::LerRtf(CorposRicos()[QStringLiteral("ANA")], d);
    ASSERT_EQ(d.blockCount(), 2);
    const QTextBlock b1 = d.firstBlock(), b2 = b1.next();
    EXPECT_EQ(b1.text(), QStringLiteral("Pedido 12 liberado"));
    EXPECT_EQ(b2.text(), QStringLiteral("Cliente"));
    // The mask drops vertical flags, which would otherwise spoil the comparison.
    EXPECT_EQ(b1.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(b2.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const QTextCharFormat f1 = QTextCursor(b1).charFormat();
    QTextCursor c1(b1);
    // A text cursor reports the format of the character before it, so it must step over the first
    // letter to read that letter's format.
    c1.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c1.charFormat().fontPointSize(), 14);
    EXPECT_EQ(c1.charFormat().foreground().color(), QColor(255, 0, 0));  // $0000FF is red
    EXPECT_EQ(c1.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    QTextCursor c2(b2);
    c2.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c2.charFormat().fontPointSize(), 9);
    EXPECT_EQ(c2.charFormat().foreground().color(), QColor(0, 0, 255));
    (void)f1;
    // The plain body is left out when empty, the rich one carried.
    EXPECT_EQ(UmValor(QStringLiteral("SELECT COALESCE(OBSERVACOES, '<null>') FROM CORREIO")), QString());
}

// A new line is formatted by finding its text in the body, and the first whole-word match takes
// the format. The second ALERTA is found inside "ALERTA geral", so line one gets size 20 and the
// centring while line two stays in Courier New.
TEST_F(Correio, EarlierWholeWordOccurrenceTakesTheFormat)
{
    TCorreio m;
    m.AddObservacao2(QStringLiteral("ALERTA geral"), 10, TAlinhamentoTexto::taEsquerda, clBlack, {}, QStringLiteral("Arial"));
    m.AddObservacao2(QStringLiteral("ALERTA"), 20, TAlinhamentoTexto::taCentro, clBlack, {}, QStringLiteral("Arial"));
    const QTextBlock b1 = m.Observacoes2().firstBlock(), b2 = b1.next();
    QTextCursor c1(b1), c2(b2);
    c1.movePosition(QTextCursor::NextCharacter);
    c2.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c1.charFormat().fontPointSize(), 20);
    EXPECT_EQ(b1.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_NE(c2.charFormat().fontPointSize(), 20);
    EXPECT_EQ(c2.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
}

TEST_F(Correio, TwoBuildersSendingTogetherKeepTheirOwnBodies)
{
    // Listing a folder that does not exist also gives nothing, so it is made first for the last
    // check to mean something.
    QDir().mkpath(Variaveis().PastaTemp);
    TCorreio a, b;
    a.ParaUsrNomeEx(QStringLiteral("ANA"));
    b.ParaUsrNomeEx(QStringLiteral("BETO"));
    a.AddObservacao2(QStringLiteral("corpo de A"), 10, TAlinhamentoTexto::taEsquerda, clBlack, {}, QStringLiteral("Arial"));
    b.AddObservacao2(QStringLiteral("corpo de B"), 10, TAlinhamentoTexto::taEsquerda, clBlack, {}, QStringLiteral("Arial"));
    // Both inside one open transaction, as two terminals would be at once.
    TDBXTransactionPtr t = dmLog()->IniciaTransacao(Variaveis().BancoLog);
    // The first argument is false so that A keeps its body for the second send.
    ASSERT_TRUE(a.Enviar(false, false));
    ASSERT_TRUE(b.Enviar(false, false));
    // A sends again after B, which would show B's text in A's row if the two shared anything
    // between sends.
    ASSERT_TRUE(a.Enviar(false, false));
    dmLog()->CommitTransacao(t, Variaveis().BancoLog);
    const auto corpos = CorposRicos();
    for (const auto &[usuario, esperado] : {std::pair{QStringLiteral("ANA"), QStringLiteral("corpo de A")},
                                            std::pair{QStringLiteral("BETO"), QStringLiteral("corpo de B")}}) {
        QTextDocument d;
        // at() throws for a recipient without a row, where operator[] would hand over an empty
        // body.
        Rtf::LerRtf(corpos.at(usuario), d);
        EXPECT_EQ(d.toPlainText(), esperado);
    }
    EXPECT_TRUE(QDir(Variaveis().PastaTemp).entryList(QDir::Files).isEmpty());
}

TEST_F(Correio, LongPlainBodyIsStored)
{
    const QString linha = QString(100 * 1024, QLatin1Char('x'));
    TCorreio m;
    m.ParaUsrNomeEx(QStringLiteral("ANA")).AddLinha(linha);
    ASSERT_TRUE(m.Enviar(true, true));
    // 102400 letters plus the CR LF that ends the line make 102402 characters.
    EXPECT_EQ(UmValor(QStringLiteral("SELECT CAST(CHAR_LENGTH(OBSERVACOES) AS VARCHAR(10)) FROM CORREIO")), QString::number(linha.size() + 2));
}

struct TCasoDigest {
    const char *Texto;
    const char *Md5;
};

TEST(SvcAppCrypto, DigestOfTextAndFile)
{
    // Digests are compared exactly, so the upper-case hex is part of the result. The third text is
    // what "ação" becomes: ç and ã turn into one '?' each, not one for each UTF-8 byte. Two
    // messages that differ just in such letters therefore share a digest.
    const std::vector<TCasoDigest> casos = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"a??o", "B4A84869C331443BCBBB49FF63DCA3AA"},
    };
    for (const auto &c : casos) EXPECT_EQ(TSvcAppCrypto::MD5(QString::fromUtf8(c.Texto)), QString::fromLatin1(c.Md5)) << c.Texto;
    // Letters outside ASCII are '?': texts differing only in them give one digest.
    EXPECT_EQ(TSvcAppCrypto::MD5(QStringLiteral("ação")), TSvcAppCrypto::MD5(QStringLiteral("a??o")));

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    // Closing flushes the buffered bytes; before that the digest could be taken of an empty file.
    f.close();
    EXPECT_EQ(TSvcAppCrypto::MD5Arquivo(f.fileName()), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_THROW(TSvcAppCrypto::MD5Arquivo(dir.filePath(QStringLiteral("falta.bin"))), Exception);
}

}  // namespace
