/*
 * Checks key fields that fetch a description from another table, against a real database.
 * TFormChaves builds the fields and Liga ties each key to its table, its key column and the edit
 * that receives the description. The tests then type a key and leave it, double-click it, or have
 * the form load its descriptions through CarregaEditsFK. Messages collect in Servicos until they
 * are cleared, and search windows are met by a modal script whose handlers must be registered
 * before the action that opens them.
 */
#include "DBGridVyr.h"
#include "FormsDbFixture.h"
#include "UiTest.h"
#include "uLocalizaPadrao.h"
#include "uTelaPadrao.h"
#include "Ui.Messages.h"
#include "LinhaTest.h"
#include <QComboBox>
#include <QLineEdit>

namespace {

// A form with a customer key (per company), its name, a brand key (shared by the companies), its
// description and a plain field after them.
struct TFormChaves : TFormTelaPadrao {
    TEditVyr *EditCliente, *EditNome, *EditMarca, *EditDescricao;
    QLineEdit *EditDepois;
    TFormChaves()
    {
        EditCliente = Chave(QStringLiteral("EditCliente"), QStringLiteral("Cliente"), 10);
        EditNome = Campo(QStringLiteral("EditNome"), 40);
        EditMarca = Chave(QStringLiteral("EditMarca"), QStringLiteral("Marca"), 70);
        EditDescricao = Campo(QStringLiteral("EditDescricao"), 100);
        EditDepois = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("EditDepois")), 100, 130, 100, 22);
        // The links come after the fields, because Liga stores the pointer of the receiving edit
        // and that must already be set.
        Liga(*EditCliente, QStringLiteral("CLI"), QStringLiteral("NOME"), QStringLiteral("Nome"), EditNome);
        Liga(*EditMarca, QStringLiteral("MARCA"), QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), EditDescricao);
        resize(400, 200);
    }
    TEditVyr *Campo(const QString &nome, int y)
    {
        auto *e = Ui::Make<TEditVyr>(this, nome);
        e->SetName(nome);
        e->SetBounds(100, y, 200, 22);
        return e;
    }
    // An integer field with a label. The caption is more than decoration: Cliente returns in the
    // message for a missing key and in the title of the search window.
    TEditVyr *Chave(const QString &nome, const QString &rotulo, int y)
    {
        TEditVyr *e = Campo(nome, y);
        e->SetTipoCampo(tcInteiro);
        e->EditLabel()->SetCaption(rotulo);
        return e;
    }
    // Links a key to a table by its CODIGO column with one returned field. That field's value goes
    // to receptor, and its title, Nome for the customer, is the one the search starts on.
    static void Liga(TEditVyr &e, const QString &tabela, const QString &campo, const QString &titulo, TEditVyr *receptor)
    {
        TChaveEstrangeira &ch = e.ChaveEstrangeira();
        ch.SetHabilitado(true);
        ch.SetTabela(tabela);
        ch.SetCampoChave(QStringLiteral("CODIGO"));
        // Add() gives a reference to the entry inside the list, so the settings below land there;
        // held by value, they would go to a copy.
        TCampoFK &c = ch.CamposRetorno().Add();
        c.SetNomeCampo(campo);
        c.SetTituloCampo(titulo);
        c.SetEditReceptor(receptor);
        c.SetPadraoPesquisa(true);
    }
};

void Mostra(QWidget &w)
{
    w.show();
    w.activateWindow();
    // In a helper a failed ASSERT leaves only the helper, so the calling test goes on after it.
    // The focus checks of the tests depend on this window being active.
    ASSERT_TRUE(TestUi::WaitFor([&] { return w.isActiveWindow(); }));
}

}  // namespace

class ChaveEstrangeira : public FormsDbTest {};

// Enter or Tab on a key: found, the description comes and the focus moves on; not found, the
// message and the focus stays. A per-company table adds the company; a table without EMPCODIGO
// does not; a filter holding OR lets no other company's row in.
TEST_F(ChaveEstrangeira, LeavingAKey)
{
    struct TCaso {
        const char *Nome;
        // Chooses the brand key and its description; otherwise the customer's are used.
        bool Marca;
        QString Chave;
        QString Filtro;
        int Tecla;
        QString Descricao;  // empty: not found
    };
    // Customer 3 exists but belongs to another company, so it must look just like the missing 99.
    // The OR rows need the filter kept in brackets: in SQL, CODIGO = 3 AND NOME = 'X' OR 1 = 1
    // means (CODIGO = 3 AND NOME = 'X') OR 1 = 1, which is true for every row.
    const TCaso casos[] = {
        {"own company, Enter", false, QStringLiteral("1"), QString(), Qt::Key_Return, QStringLiteral("ANA")},
        {"own company, Tab", false, QStringLiteral("4"), QString(), Qt::Key_Tab, QStringLiteral("ANTONIO")},
        {"other company, Enter", false, QStringLiteral("3"), QString(), Qt::Key_Return, QString()},
        {"other company, Tab", false, QStringLiteral("3"), QString(), Qt::Key_Tab, QString()},
        {"missing key", false, QStringLiteral("99"), QString(), Qt::Key_Return, QString()},
        {"filter holding OR", false, QStringLiteral("3"), QStringLiteral("NOME = 'X' OR 1 = 1"), Qt::Key_Return, QString()},
        {"filter holding OR, own company", false, QStringLiteral("1"), QStringLiteral("NOME = 'X' OR 1 = 1"),
         Qt::Key_Return, QStringLiteral("ANA")},
        {"table without company", true, QStringLiteral("20"), QString(), Qt::Key_Return, QStringLiteral("NGK")},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The record of messages outlives each case, and the counts below are for this case alone.
        Servicos->Chamadas.clear();
        TestUi::TModalScript script;  // no search opens
        TFormChaves f;
        TEditVyr *chave = c.Marca ? f.EditMarca : f.EditCliente;
        TEditVyr *descricao = c.Marca ? f.EditDescricao : f.EditNome;
        // Set on each run, with an empty text where the case has no filter.
        chave->ChaveEstrangeira().SetFiltroSQL(c.Filtro);
        Mostra(f);
        chave->setFocus(Qt::TabFocusReason);
        chave->SetText(c.Chave);
        QTest::keyClick(chave, Qt::Key(c.Tecla));
        if (c.Descricao.isEmpty()) {
            ASSERT_EQ(Servicos->Mensagens().size(), 1u);
            // The caption is fixed because the failing rows all use the customer key; a failing
            // brand row would need its own text here.
            EXPECT_EQ(Servicos->Mensagens().at(0).Texto, QStringLiteral("Cliente não encontrado."));
            EXPECT_EQ(Servicos->Mensagens().at(0).Especie, QLatin1Char('I'));
            EXPECT_TRUE(chave->hasFocus());
            EXPECT_TRUE(descricao->Text().isEmpty());
        } else {
            EXPECT_TRUE(Servicos->Mensagens().empty());
            EXPECT_EQ(descricao->Text(), c.Descricao);
            EXPECT_FALSE(chave->hasFocus());
        }
    });
}

// "0" counts as empty: Enter opens the search only on a required, writable key; a double click
// opens it unless the key is read-only; on a key a double click clears the descriptions.
TEST_F(ChaveEstrangeira, EmptyKeysAndDoubleClicks)
{
    {
        SCOPED_TRACE("not required: Enter moves on");
        TestUi::TModalScript script;
        TFormChaves f;
        Mostra(f);
        f.EditCliente->setFocus(Qt::TabFocusReason);
        f.EditCliente->SetText(QStringLiteral("0"));
        QTest::keyClick(f.EditCliente, Qt::Key_Return);
        // Nothing was scripted and nothing was shown: on an optional key, 0 just lets the focus
        // pass.
        EXPECT_TRUE(script.Shown().empty());
        EXPECT_FALSE(f.EditCliente->hasFocus());
    }
    {
        SCOPED_TRACE("required: Enter opens the search");
        TestUi::TModalScript script;
        script.On<TFormLocalizaPadrao>([](TFormLocalizaPadrao &s) {
            // The window takes its name from the table, FormLocaliza plus CLI, and its title from
            // the key's label.
            EXPECT_EQ(s.objectName(), QStringLiteral("FormLocalizaCLI"));
            EXPECT_EQ(s.windowTitle(), QStringLiteral("Localizar - Cliente"));
            EXPECT_EQ(s.NomeTabela, QStringLiteral("CLI"));
            // Leaves the search without choosing; the modal loop would otherwise not end.
            s.reject();
        });
        TFormChaves f;
        f.EditCliente->SetRequerido(true);
        Mostra(f);
        f.EditCliente->setFocus(Qt::TabFocusReason);
        f.EditCliente->SetText(QStringLiteral("0"));
        QTest::keyClick(f.EditCliente, Qt::Key_Return);
        // Shows that the search opened and its handler ran, since the checks on it are inside that
        // handler.
        EXPECT_EQ(script.Pending(), 0);
    }
    {
        SCOPED_TRACE("read-only: a double click opens nothing");
        TestUi::TModalScript script;
        TFormChaves f;
        Mostra(f);
        f.EditCliente->SetReadOnly(true);
        QTest::mouseDClick(f.EditCliente, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(script.Shown().empty());
    }
    {
        SCOPED_TRACE("a key: a double click clears the description");
        TestUi::TModalScript script;
        TFormChaves f;
        Mostra(f);
        // The key must hold a value here. With 0 the same double click would open the search, as
        // the close box test below relies on.
        f.EditCliente->SetText(QStringLiteral("1"));
        f.EditNome->SetText(QStringLiteral("ANA"));
        QTest::mouseDClick(f.EditCliente, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(script.Shown().empty());
        EXPECT_TRUE(f.EditNome->Text().isEmpty());
    }
}

// The search closed by its close box after searching still gives its current row.
TEST_F(ChaveEstrangeira, SearchClosedByItsCloseBoxTakesTheCurrentRow)
{
    TestUi::TModalScript script;
    script.On<TFormLocalizaPadrao>([](TFormLocalizaPadrao &s) {
        EXPECT_EQ(s.cbbCampos->currentText(), QStringLiteral("Nome"));
        s.Pesquisa(false);
        ASSERT_EQ(s.ZQueryLoc->RecordCount(), 2);  // ANA and ANTONIO: BRUNO is inactive, ANITA another company's
        // Moves to a chosen row, so the name expected at the end can only come from the row that
        // was current on closing.
        ASSERT_TRUE(s.ZQueryLoc->Locate(QStringLiteral("NOME"), QStringLiteral("ANTONIO")));
        s.close();
    });
    TFormChaves f;
    Mostra(f);
    // An empty key is what makes the double click search instead of clearing.
    f.EditCliente->SetText(QStringLiteral("0"));
    QTest::mouseDClick(f.EditCliente, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(f.EditNome->Text(), QStringLiteral("ANTONIO"));
}

// Loading every description: with an alias, and a key not found does not stop the others.
TEST_F(ChaveEstrangeira, CarregaEditsFKGoesOnPastAMissingKey)
{
    TFormChaves f;
    f.EditCliente->ChaveEstrangeira().SetAliasTabela(QStringLiteral("C"));
    f.EditCliente->ChaveEstrangeira().SetFiltroSQL(QStringLiteral("1 = 0"));  // not applied here
    Mostra(f);
    f.EditCliente->SetText(QStringLiteral("3"));
    f.EditNome->SetText(QStringLiteral("OLD"));
    f.EditMarca->SetText(QStringLiteral("10"));
    // A null argument leaves no field out. Customer 3 is another company's and gives the message,
    // yet brand 10 after it is still looked up and brings BOSCH.
    f.CarregaEditsFK(nullptr);
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens().at(0).Texto, QStringLiteral("Cliente não encontrado."));
    EXPECT_EQ(f.EditDescricao->Text(), QStringLiteral("BOSCH"));
    // From here on no message may come, so the one from the missing customer is dropped first.
    Servicos->Chamadas.clear();
    f.EditCliente->SetText(QStringLiteral("1"));
    f.EditMarca->SetText(QStringLiteral("0"));
    // The field passed is the one skipped: its key is already 0, but BOSCH stays until the next
    // call, which includes it.
    f.CarregaEditsFK(f.EditMarca);  // all but the brand
    EXPECT_EQ(f.EditNome->Text(), QStringLiteral("ANA"));
    EXPECT_EQ(f.EditDescricao->Text(), QStringLiteral("BOSCH"));
    f.CarregaEditsFK(nullptr);
    EXPECT_TRUE(f.EditDescricao->Text().isEmpty()) << "an empty key clears its descriptions";
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

// A look-up the server refuses is said, and the key stays where it was.
TEST_F(ChaveEstrangeira, AFailingLookUpIsShown)
{
    // This failure comes as a box of the Ui message service and not through Servicos, so a
    // scripted service stands in for this test. The shared pointer lets the test read the box's
    // text.
    auto caixas = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService servico(caixas);
    TestUi::TModalScript script;
    TFormChaves f;
    // A column the table does not have makes the server refuse the statement, which is a different
    // outcome from a key that finds no row.
    f.EditCliente->ChaveEstrangeira().SetCampoChave(QStringLiteral("NAOEXISTE"));
    Mostra(f);
    f.EditCliente->setFocus(Qt::TabFocusReason);
    f.EditCliente->SetText(QStringLiteral("1"));
    QTest::keyClick(f.EditCliente, Qt::Key_Return);
    // The box may come after the key press has returned.
    ASSERT_TRUE(TestUi::WaitFor([&] { return caixas->Count() > 0; }));
    EXPECT_TRUE(caixas->LastText().startsWith(QStringLiteral("Constatado um problema"))) << caixas->LastText().toStdString();
    EXPECT_TRUE(f.EditCliente->hasFocus());
    EXPECT_TRUE(f.EditNome->Text().isEmpty());
}
