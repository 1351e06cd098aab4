// A stored message whose row another terminal holds, stamped through an attachment of its own to
// the log database: the composer asks whether to try again and shows the message only once free.
#include "ComposicaoFixture.h"
#include "Fb.Connection.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "UCORREIO.h"
#include "Ui.Messages.h"
#include "LinhaTest.h"

#include <QLineEdit>

namespace {

class Trava : public ComposicaoTest, protected TCaixasRoteiro {};

// Insiste sets two things at once: the answer given and whether the other terminal frees the row
// before that answer.
struct TCasoTrava {
    const char *Nome;
    bool Insiste;  // the answer to the question: try again (the other terminal lets go meanwhile)
};

TEST_F(Trava, ALockHeldByAnotherAttachmentIsAskedAboutAndTakenOnceFree)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO) "
                        "VALUES (1, 5, 'BETO', 'ANA', 'ANTIGA')")});
    Fb::TFbConnectOptions o;
    o.Database = Servidor->Connection(PastaErp() + QStringLiteral("ERPLOG.FDB"));
    o.UserName = QStringLiteral("SYSDBA");
    o.Password = Servidor->Password;
    Fb::TFbConnection outro(o);
    // The stamp names user, terminal, date and time, for example BETO T09 15/03/2026 09:00:00. It
    // carries today's date and is compared whole, both in the question and in the row.
    const QString dono = QStringLiteral("BETO T09 ") + Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), Rtl::Now()) +
                         QStringLiteral(" 09:00:00");
    for (const TCasoTrava c : {TCasoTrava{"desiste", false}, TCasoTrava{"insiste", true}}) TestLinha::Rodar(c.Nome, [&] {
        outro.StartTransaction();
        ASSERT_EQ(outro.ExecSQL(QStringLiteral("UPDATE CORREIO SET TR = '") + dono + QStringLiteral("' WHERE CONTROLE = 5")), 1);
        // The lock is a value in the TR column, and other attachments see it only after this
        // commit.
        outro.Commit();
        Servicos->Chamadas.clear();
        // Runs while the question is open. The release is committed before yes is returned, so the
        // next try finds the row free and a single question is enough.
        Servicos->Responde([&](const TChamadaUsuario &) {
            if (c.Insiste) {
                outro.StartTransaction();
                outro.ExecSQL(QStringLiteral("UPDATE CORREIO SET TR = NULL WHERE CONTROLE = 5"));
                outro.Commit();
            }
            return c.Insiste;
        });
        QPointer<TFCORREIO> f = new TFCORREIO;
        f->show();
        f->EDITCONTROLEEnter();
        f->EDITCONTROLE->setText(QStringLiteral("5"));
        f->EDITCONTROLEExit();
        // One question in both cases: no gives up at once, yes succeeds on the next try.
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        EXPECT_EQ(Servicos->Mensagens().at(0).Texto, QStringLiteral("Registro da tabela CORREIO esta travado por: ") + dono +
                                                         QStringLiteral("\rClique em [Sim] para persistir..."));
        EXPECT_EQ(f->EDITTITULO->text(), c.Insiste ? QStringLiteral("ANTIGA") : QString());
        EXPECT_EQ(f->ControleTravado(), c.Insiste ? QStringLiteral("5") : QString());
        // COALESCE turns a free row's NULL into an empty text. After a yes the stamp is this
        // terminal's own; after a no it is still the other's, untouched.
        const auto tr = ColunaLog(QStringLiteral("SELECT COALESCE(TR, '') FROM CORREIO WHERE CONTROLE = 5")).front();
        if (c.Insiste)
            EXPECT_TRUE(tr.startsWith(QStringLiteral("ANA T01 "))) << tr.toStdString();
        else
            EXPECT_EQ(tr, dono);
        f->close();
        // If closing has already destroyed the form the pointer is null and the delete does
        // nothing.
        delete f.data();
        // Closing lets go of this terminal's lock only.
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT COALESCE(TR, '') FROM CORREIO WHERE CONTROLE = 5")).front(),
                  c.Insiste ? QString() : dono);
    });
}

}  // namespace
