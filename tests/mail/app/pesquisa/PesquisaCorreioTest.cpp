// The mail search: its conditions as a table, and the window offscreen over CORREIO on the loopback
// server, with the composer taking the row it leaves current.
#include "ComboBoxVyr.h"
#include "DBGridVyr.h"
#include "MailErpFixture.h"
#include "Rtl.SysUtils.h"
#include "UCORREIO.h"
#include "UCORREIOLOC.h"
#include "U_FUNCOES.Grade.h"
#include "UiTest.h"
#include "u_DmLog.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

// Periodo, Filtro and Texto are what the user picks and types. Esperado holds the SQL lines to
// append; no value means that the text is refused, which is different from a search without
// conditions.
struct TCasoCondicao {
    const char *Periodo, *Filtro, *Texto;
    std::optional<QStringList> Esperado;
};

TEST(CondicoesPesquisaCorreio, PeriodTextAndOrder)
{
    // A fixed day makes the ranges checkable: 30 days before 15 March 2026 is 13 February and 10
    // days before is 5 March, both written month first.
    const TDateTime hoje = Rtl::EncodeDate(2026, 3, 15);
    // Text is trimmed; a title matches anywhere, names only from their start, and a quote is
    // doubled. CONTROLE goes in without quotes, so anything but a number must be refused. An empty
    // text adds no condition for its field, and TO adds none on the date.
    const std::vector<TCasoCondicao> casos = {
        {"HO", "TITULO", "", QStringList{QStringLiteral("AND DATA = CURRENT_DATE"), QStringLiteral("ORDER BY DATA DESC")}},
        {"30", "REMETENTE", "", QStringList{QStringLiteral("AND DATA  BETWEEN '02/13/2026' AND '03/15/2026'")}},
        {"TO", "TITULO", " REUNI ", QStringList{QStringLiteral("AND TITULO LIKE '%REUNI%'"), QStringLiteral("ORDER BY DATA DESC")}},
        {"TO", "REMETENTE", "AN", QStringList{QStringLiteral("AND DEUSRNOME LIKE 'AN%'")}},
        {"10", "DESTINATARIO", "O'H", QStringList{QStringLiteral("AND DATA  BETWEEN '03/05/2026' AND '03/15/2026'"),
                                                 QStringLiteral("AND PARAUSRNOME LIKE 'O''H%'")}},
        {"TO", "CONTROLE", "12", QStringList{QStringLiteral("AND CONTROLE = 12"), QStringLiteral("ORDER BY CONTROLE")}},
        {"TO", "CONTROLE", "", QStringList{QStringLiteral("ORDER BY CONTROLE")}},
        {"TO", "CONTROLE", "1 OR 1=1", std::nullopt},
    };
    for (const TCasoCondicao &c : casos) TestLinha::Rodar(std::string(c.Periodo) + " " + c.Filtro + " " + c.Texto, [&] {
        EXPECT_EQ(CondicoesPesquisaCorreio(QString::fromUtf8(c.Periodo), QString::fromUtf8(c.Filtro),
                                           QString::fromUtf8(c.Texto), hoje),
                  c.Esperado);
    });
}

class PesquisaCorreio : public MailErpTest {
protected:
    void SetUp() override
    {
        MailErpTest::SetUp();
        if (HasFatalFailure()) return;
        DefinePastaConfiguracao(TempPath());
        // Ages are counted back from the server's current date, so the rows stay today's or 20
        // days old whenever the test runs. A null tipo is stored as NULL instead of a quoted text.
        const auto linha = [](int controle, int empresa, const char *de, const char *para, const char *titulo, int diasAtras,
                              const char *tipo) {
            return QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, DATA, TIPOCORREIO, "
                                  "OBSERVACOES) VALUES (%1, %2, '%3', '%4', '%5', CURRENT_DATE - %6, %7, 'texto')")
                .arg(empresa).arg(controle)
                .arg(QString::fromLatin1(de), QString::fromLatin1(para), QString::fromLatin1(titulo))
                .arg(diasAtras)
                .arg(tipo ? Rtl::QuotedStr(QString::fromLatin1(tipo)) : QStringLiteral("NULL"));
        };
        // Rows 1 and 2 are ANA's from today, one sent and one received; 3 is hers but 20 days old;
        // 4 is between two other users; 5 belongs to company 2. The numbers expected in the tests
        // follow from this.
        Log({linha(1, 1, "ANA", "BETO", "HOJE ENVIADA", 0, nullptr), linha(2, 1, "BETO", "ANA", "HOJE RECEBIDA", 0, "PEDIDOWEB"),
             linha(3, 1, "ANA", "BETO", "ANTIGA", 20, nullptr), linha(4, 1, "BETO", "CAIO", "ALHEIA", 0, nullptr),
             linha(5, 2, "ANA", "ANA", "OUTRA EMPRESA", 0, nullptr)});
    }
    void TearDown() override
    {
        DefinePastaConfiguracao(QString());
        MailErpTest::TearDown();
    }
    static QStringList Controles()
    {
        TClientDataSet &ds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
        QStringList r;
        // A closed dataset gives an empty list, so a search that shows nothing passes whether it
        // closed the dataset or found no rows.
        if (!ds.Active()) return r;
        // Walking the rows moves the current one in the same dataset the window is using, so the
        // position is put back afterwards.
        const int atual = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next()) r << ds.FieldByName(QStringLiteral("CONTROLE")).AsString();
        ds.SetRecNo(atual);
        // Sorted as text, so the tests compare which rows are shown and not their order.
        r.sort();
        return r;
    }
};

TEST_F(PesquisaCorreio, OpensOnTodaysOwnMailSupervisorsEnterSeesAllOfTheCompanyAPeriodChangeBackToOwn)
{
    Variaveis().NomeUsuario = QStringLiteral("SUPERVISOR");
    // Gives the supervisor one message of his own; otherwise none of the seeded rows would be his
    // and the opening list would be empty.
    Log({QStringLiteral("UPDATE CORREIO SET DEUSRNOME = 'SUPERVISOR' WHERE CONTROLE = 1")});
    // ShowModal does not return until the window closes, so the steps are registered beforehand
    // and run while it is open.
    TestUi::TModalScript script;
    script.On<TFCORREIOLOC>([&](TFCORREIOLOC &f) {
        EXPECT_FALSE(f.cbbTIPOCORREIO->isVisible());
        EXPECT_EQ(Controles(), QStringList{QStringLiteral("1")});
        f.cbbPeriodo->setCurrentText(QStringLiteral("TODOS"));
        QTest::keyClick(f.Edit1, Qt::Key_Return);
        EXPECT_EQ(Controles(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
        // Row 3 is 20 days old and rows 2 and 4 are from today, so all would fit this period. Only
        // row 1 remaining shows that the list is back to the user's own mail.
        f.cbbPeriodo->setCurrentText(QStringLiteral("30 DIAS"));
        f.analisacorreio();  // what selecting a period runs
        EXPECT_EQ(Controles(), QStringList{QStringLiteral("1")});
        f.close();
    });
    Ui::ShowModal(*new TFCORREIOLOC);
}

TEST_F(PesquisaCorreio, FiltersOnTheUsersOwnMailAndANonNumberShowsNothing)
{
    TestUi::TModalScript script;
    script.On<TFCORREIOLOC>([&](TFCORREIOLOC &f) {
        EXPECT_EQ(Controles(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        f.cbbPeriodo->setCurrentText(QStringLiteral("TODOS"));
        f.cbbFiltro->setCurrentText(QStringLiteral("REMETENTE"));
        // Rows 2 and 4 both come from BETO, but 4 goes to CAIO and stays out because it is not the
        // user's mail.
        f.Edit1->setText(QStringLiteral("BE"));
        QTest::keyClick(f.Edit1, Qt::Key_Return);
        EXPECT_EQ(Controles(), QStringList{QStringLiteral("2")});
        f.cbbFiltro->setCurrentText(QStringLiteral("TITULO"));
        // The text stands in the middle of ANTIGA, so row 3 is found only if titles are matched
        // anywhere.
        f.Edit1->setText(QStringLiteral("TIG"));
        QTest::keyClick(f.Edit1, Qt::Key_Return);
        EXPECT_EQ(Controles(), QStringList{QStringLiteral("3")});
        f.cbbFiltro->setCurrentText(QStringLiteral("CONTROLE"));
        f.Edit1->setText(QStringLiteral("1 OR 1=1"));
        // A marker that must survive the search: finding it untouched shows that the refused text
        // did not reach the command.
        MemoCOMANDO() = QStringList{QStringLiteral("antes")};
        QTest::keyClick(f.Edit1, Qt::Key_Return);
        EXPECT_EQ(Controles(), QStringList{});
        EXPECT_EQ(MemoCOMANDO(), QStringList{QStringLiteral("antes")});
        f.close();
    });
    Ui::ShowModal(*new TFCORREIOLOC);
}

// Esc closes the search from each of its controls, the boxes included; on the grid it goes back to
// the search text.
TEST_F(PesquisaCorreio, EscClosesTheSearchButOnTheGridGoesBackToTheText)
{
    struct TCaso {
        const char *Controle;
        bool Fecha;
    };
    const TCaso casos[] = {{"cbbFiltro", true}, {"cbbPeriodo", true}, {"Edit1", true}, {"dbmmoOBSERVACOES", true},
                           {"DBGrid1", false}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Controle, [&] {
        // Starts as true, so a row that expects the window to close fails if the script never gets
        // to look.
        bool aberta = true;
        QString foco;
        TestUi::TModalScript script;
        script.On<TFCORREIOLOC>([&](TFCORREIOLOC &f) {
            auto *w = f.findChild<QWidget *>(QString::fromLatin1(c.Controle));
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(TestUi::TeclaNoFoco(*w, Qt::Key_Escape));
            aberta = f.isVisible();
            // The name is copied while the window is still open, because closing it moves the
            // focus elsewhere.
            foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // On the grid row Esc leaves the window open, and it has to be closed here for
            // ShowModal to return.
            if (aberta) f.close();
        });
        Ui::ShowModal(*new TFCORREIOLOC);
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(aberta, !c.Fecha);
        if (!c.Fecha) {
            EXPECT_EQ(foco, QStringLiteral("Edit1"));
        }
    });
}

TEST_F(PesquisaCorreio, APedidoWebRowIsHandedBackAndTheComposerShowsItLocked)
{
    TFCORREIO *composer = new TFCORREIO;
    composer->show();
    TestUi::TModalScript script;
    script.On<TFCORREIOLOC>([&](TFCORREIOLOC &f) {
        // The width is changed in the first search and read back in the second, which opens a new
        // window.
        f.DBGrid1->setColumnWidth(IndiceColunaGrid(*f.DBGrid1, QStringLiteral("DATA")), 155);
        // Row 2 is the one seeded with type PEDIDOWEB; making it current is what lets Enter on the
        // grid hand it to the composer.
        ASSERT_TRUE(f.DBGrid1->DataSet()->Locate(QStringLiteral("CONTROLE"), 2, {}));
        QTest::keyClick(f.DBGrid1, Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
    });
    // Runs the whole search modally, so the composer's fields can be checked as soon as the call
    // returns.
    composer->BOTAOLOCALIZARClick();
    EXPECT_EQ(composer->EDITCONTROLE->text(), QStringLiteral("2"));
    EXPECT_EQ(composer->EDITTITULO->text(), QStringLiteral("HOJE RECEBIDA"));
    EXPECT_EQ(composer->ControleTravado(), QStringLiteral("2"));
    EXPECT_FALSE(composer->WINCLUSAO);
    // The next search releases it first, and the grid keeps its layout.
    script.On<TFCORREIOLOC>([&](TFCORREIOLOC &f) {
        // COALESCE lets a NULL mark and an empty one both count as released. Reading it while the
        // second search is open shows that the release comes before the search and not after it.
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT COALESCE(TR, '') FROM CORREIO WHERE CONTROLE = 2")),
                  std::vector<QString>{QString()});
        EXPECT_EQ(f.DBGrid1->columnWidth(IndiceColunaGrid(*f.DBGrid1, QStringLiteral("DATA"))), 155);
        f.close();
    });
    composer->BOTAOLOCALIZARClick();
    composer->close();
    delete composer;
}

}  // namespace
