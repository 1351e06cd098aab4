/*
 * Drives the search window TFormLocalizaPadrao against the loopback database, from its first
 * showing to the answer it leaves behind. Each test gives the form a query, a table name and a
 * list of fields, then acts as a user would, through the combos, keys and clicks, and reads the
 * outcome from the query's rows, the focus and the dialog's result. The form opens the query with
 * its columns when shown and refills it at each search, so after closing, the query's current
 * record is the answer. Most expected lists follow from four CLI rows: BRUNO is inactive and ANITA
 * belongs to company 2, which leaves ANA and ANTONIO.
 */
#include "DBGridVyr.h"
#include "FormsDbFixture.h"
#include "U_FUNCOES.Grade.h"
#include "UiTest.h"
#include "uLocalizaPadrao.h"
#include "LinhaTest.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QPushButton>

namespace {

// The order here is not the order on screen: Código stands first in this list, but the form's
// combo has Cadastro at index 0, so the tests choose a field by its caption.
// SettingsWrittenAndReadBack takes entries 0 and 1 by position as Código and Nome.
const std::vector<TCampoLocaliza> Campos{
    {QStringLiteral("CODIGO"), QStringLiteral("Código"), tcInteiro, QStringLiteral("CODIGO")},
    {QStringLiteral("NOME"), QStringLiteral("Nome"), tcTexto, QStringLiteral("NOME")},
    {QStringLiteral("LIMITE"), QStringLiteral("Limite"), tcDecimal, QStringLiteral("LIMITE")},
    {QStringLiteral("CADASTRO"), QStringLiteral("Cadastro"), tcDate, QStringLiteral("CADASTRO")},
};

// Walks the whole dataset, so the cursor is left at the end and the former current row is lost.
// The names come in the order of the rows, which lets one comparison check both the content and
// the sorting. An empty dataset gives an empty list.
QStringList Nomes(TDataSet &ds)
{
    QStringList r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(QStringLiteral("NOME")).AsString();
    return r;
}

}  // namespace

class Localiza : public FormsDbTest {
protected:
    // A search of CLI, shown.
    std::unique_ptr<TFormLocalizaPadrao> Abre(const std::vector<TCampoLocaliza> &campos = Campos)
    {
        // Everything the form needs is set before show(), because the showing itself picks the
        // first field and opens the query for the columns of NomeTabela.
        auto f = std::make_unique<TFormLocalizaPadrao>();
        // The object name becomes the name of the settings file, FormLocalizaCLI.col, so two forms
        // with this name share their settings.
        f->setObjectName(QStringLiteral("FormLocalizaCLI"));
        f->DefineCampos(campos);
        f->ZQueryLoc = &Consulta;
        f->NomeTabela = QStringLiteral("CLI");
        f->show();
        f->activateWindow();
        // Focus checks hold only in an active window, and activation comes from the window system
        // some time after the call. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(TestUi::WaitFor([&] { return f->isActiveWindow(); }));
        return f;
    }
    // Chooses a field as a user would. A caption that is not in the list fails the test and
    // returns from this helper only, so the calling test goes on with the field it had.
    static void Campo(TFormLocalizaPadrao &f, const QString &caption)
    {
        const int i = f.cbbCampos->findText(caption);
        ASSERT_GE(i, 0);
        f.cbbCampos->setCurrentIndex(i);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit f.cbbCampos->activated(i);
    }
    // The form keeps a plain pointer to this query. As a member of the fixture it outlives the
    // forms, which are local to each test, and can still be read after the window has closed.
    TZQuery Consulta{QStringLiteral("ZQueryLoc")};
};

// Without settings the first field and "começa com;"; the query opens empty with its columns; an
// empty value lists what the inactive and company conditions allow, ordered by the field's column.
TEST_F(Localiza, FirstShowingAndAnEmptySearch)
{
    auto f = Abre();
    EXPECT_EQ(f->cbbCampos->currentIndex(), 0);
    EXPECT_EQ(f->cbbCampos->currentText(), QStringLiteral("Cadastro"));
    EXPECT_EQ(f->cbbTipoFiltro->currentText(), QStringLiteral("começa com;"));
    EXPECT_EQ(f->TipoCampoPesquisa(), tcDate);
    // Cadastro is a date field, so the value edit starts with the date mask; choosing Nome below
    // turns it into a text edit.
    EXPECT_EQ(f->EditPesquisa->TipoMascara(), tmData);
    // CLI has both EMPCODIGO and STATUS, the columns that the company and inactive conditions
    // read.
    EXPECT_TRUE(f->TabelaMultiEmp);
    EXPECT_TRUE(f->PermiteInativo);
    EXPECT_TRUE(Consulta.Active());
    EXPECT_TRUE(Consulta.IsEmpty());
    EXPECT_NE(Consulta.FindField(QStringLiteral("STATUS")), nullptr);
    // Both panels stay hidden because this form was given neither a dataset of optional filters
    // nor an action button.
    EXPECT_FALSE(f->painelFiltros->isVisible());
    EXPECT_FALSE(f->painelAcoes->isVisible());
    EXPECT_TRUE(f->EditPesquisa->hasFocus());

    Campo(*f, QStringLiteral("Nome"));
    EXPECT_EQ(f->EditPesquisa->TipoCampo(), tcTexto);
    EXPECT_EQ(f->EditPesquisa->Text(), QString());
    f->Pesquisa(true);
    // ANTONIO has a NULL status and still counts as active. BRUNO is dropped for his status and
    // ANITA for her company.
    EXPECT_EQ(Nomes(Consulta), (QStringList{QStringLiteral("ANA"), QStringLiteral("ANTONIO")}));
    EXPECT_TRUE(f->DBGrid1->hasFocus());
    // The search ends the transaction it started when the caller had none open.
    EXPECT_FALSE(DMZ->TransacaoAtiva);
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

// Each comparison on its field type: text patterns, decimals as numbers, dates as dates.
TEST_F(Localiza, ComparisonsOnTheServer)
{
    struct TCaso {
        QString Campo;
        int Comparacao;
        QString Valor;
        QStringList Nomes;
    };
    // The number is the index in cbbTipoFiltro: 0 starts with, 1 contains, 2 equals, 3 at least, 6
    // less than, 7 ends with. Several cases also match rows that must stay hidden. Limite below
    // 100 fits BRUNO (0), ANITA (50) and ANTONIO (20), yet only ANTONIO is active and in company
    // 1; the date 05/03/2021 is shared by ANA and ANITA.
    const TCaso casos[] = {
        {QStringLiteral("Nome"), 0, QStringLiteral("ANT"), {QStringLiteral("ANTONIO")}},
        {QStringLiteral("Nome"), 1, QStringLiteral("N"), {QStringLiteral("ANA"), QStringLiteral("ANTONIO")}},
        {QStringLiteral("Nome"), 7, QStringLiteral("IO"), {QStringLiteral("ANTONIO")}},
        {QStringLiteral("Limite"), 2, QStringLiteral("100,5"), {QStringLiteral("ANA")}},
        {QStringLiteral("Limite"), 6, QStringLiteral("100"), {QStringLiteral("ANTONIO")}},
        {QStringLiteral("Cadastro"), 2, QStringLiteral("05/03/2021"), {QStringLiteral("ANA")}},
        {QStringLiteral("Código"), 3, QStringLiteral("2"), {QStringLiteral("ANTONIO")}},
    };
    auto f = Abre();
    for (const TCaso &c : casos) TestLinha::Rodar(testing::Message() << c.Campo.toStdString() << " " << c.Comparacao << " " << c.Valor.toStdString(), [&] {
        // The field comes before the value, since choosing it changes the type of the edit that
        // has to take in the text. One form serves all the cases, so each one sets the field, the
        // comparison and the value anew.
        Campo(*f, c.Campo);
        f->cbbTipoFiltro->setCurrentIndex(c.Comparacao);
        f->EditPesquisa->SetText(c.Valor);
        f->Pesquisa(false);
        EXPECT_EQ(Nomes(Consulta), c.Nomes);
    });
    EXPECT_TRUE(Servicos->Mensagens().empty());
}

// Enter in the value runs the search and presses no button; "Mostrar inativos" brings the inactive
// rows, drawn in red; Enter in the grid closes with OK.
TEST_F(Localiza, KeysInactiveRowsInRedAndTheAnswer)
{
    auto f = Abre();
    QAction acao(QStringLiteral("Novo cliente"));
    int acionada = 0;
    QObject::connect(&acao, &QAction::triggered, [&] { ++acionada; });
    // Push buttons in a QDialog are auto-default, so an Enter that the edit let through could
    // press this one. The counter shows whether that happened.
    QPushButton *b = f->AdicionaBotaodeAcao(&acao);
    EXPECT_TRUE(f->painelAcoes->isVisible());
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(acao.text()));
    Campo(*f, QStringLiteral("Nome"));
    f->EditPesquisa->setFocus();
    QTest::keyClicks(f->EditPesquisa, QStringLiteral("b"));
    // The edit turns typed letters into capitals, which matches the names as stored.
    EXPECT_EQ(f->EditPesquisa->Text(), QStringLiteral("B"));
    QTest::keyClick(f->EditPesquisa, Qt::Key_Return);
    EXPECT_TRUE(Consulta.IsEmpty()) << "BRUNO is inactive";
    EXPECT_EQ(acionada, 0);
    EXPECT_TRUE(f->isVisible());
    // With no rows found the focus stays in the value, ready for another try.
    EXPECT_TRUE(f->EditPesquisa->hasFocus());

    f->EditPesquisa->SetText(QString());
    // The click alone repeats the search; no call to Pesquisa is needed. Sorted by name, BRUNO
    // comes third, so his is row 2 in the colour checks.
    f->checkMostrarInativos->click();
    EXPECT_EQ(Nomes(Consulta), (QStringList{QStringLiteral("ANA"), QStringLiteral("ANTONIO"), QStringLiteral("BRUNO")}));

    // Only the inactive row has red text.
    const QImage img = f->DBGrid1->viewport()->grab().toImage();
    const int coluna = f->DBGrid1->DataSetModel()->ColumnOf(QStringLiteral("NOME"));
    // A negative column would give an empty rectangle with no pixels to look at, and the checks
    // that rows 0 and 1 are not red would pass without testing anything.
    ASSERT_GE(coluna, 0);
    // Looks for a single red pixel within the NOME cell of the row. The image and visualRect both
    // start at the viewport's corner, so the cell's coordinates index the image directly.
    auto vermelho = [&](int linha) {
        const QRect r = f->DBGrid1->visualRect(f->DBGrid1->model()->index(linha, coluna));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (TestUi::SameColor(img.pixelColor(x, y), Qt::red, 40))
                    return true;
        return false;
    };
    EXPECT_FALSE(vermelho(0));
    EXPECT_FALSE(vermelho(1));
    EXPECT_TRUE(vermelho(2));

    f->DBGrid1->setFocus();
    // Escape would normally reject a QDialog; in the grid it only leads back to the value.
    QTest::keyClick(f->DBGrid1, Qt::Key_Escape);
    EXPECT_TRUE(f->EditPesquisa->hasFocus());
    // F1 and F2 go to the lists, F3 back to the value; F4 and F5 only to panels on show.
    QTest::keyClick(f->EditPesquisa, Qt::Key_F2);
    EXPECT_TRUE(f->cbbTipoFiltro->view()->isVisible()) << "its list open";
    // An open list takes the keyboard, so it has to be closed before the focus and the next key
    // can be checked.
    f->cbbTipoFiltro->hidePopup();
    EXPECT_TRUE(f->cbbTipoFiltro->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_TRUE(f->EditPesquisa->hasFocus());
    // No optional filters were given, so their panel is hidden and F4 leaves the focus alone. F5
    // does find its panel, because of the button added above.
    QTest::keyClick(f->EditPesquisa, Qt::Key_F4);
    EXPECT_TRUE(f->EditPesquisa->hasFocus());
    QTest::keyClick(f->EditPesquisa, Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), b);
    f->DBGrid1->setFocus();
    QTest::keyClick(f->DBGrid1, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

// A double click on a row answers with it; with no rows it does nothing.
TEST_F(Localiza, DoubleClickOnARowClosesWithOk)
{
    auto f = Abre();
    Campo(*f, QStringLiteral("Nome"));
    f->EditPesquisa->SetText(QStringLiteral("ZZZ"));
    f->Pesquisa(true);
    ASSERT_TRUE(Consulta.IsEmpty());
    // The grid has no rows, so this point lies on none and the window must stay open.
    QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f->isVisible());
    f->EditPesquisa->SetText(QString());
    f->Pesquisa(true);
    ASSERT_EQ(Consulta.RecordCount(), 2);
    const QRect r = f->DBGrid1->visualRect(f->DBGrid1->model()->index(1, 0));
    QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    // The answer is the row under the mouse: row 1 is ANTONIO, and the query must stand on him
    // once the window has closed.
    QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Consulta.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("ANTONIO"));
}

// A fixed filter holding OR lets neither another company's nor inactive rows in.
TEST_F(Localiza, FixedFilterHoldingOrStaysInsideTheCompany)
{
    auto f = Abre();
    Campo(*f, QStringLiteral("Nome"));
    // AND binds tighter than OR. Without parentheses the condition 1 = 1 would satisfy the whole
    // WHERE by itself, and BRUNO and ANITA would come in too.
    f->FiltroFixo << QStringLiteral("1 = 1 OR NOME = 'X'");
    f->Pesquisa(false);
    EXPECT_EQ(Nomes(Consulta), (QStringList{QStringLiteral("ANA"), QStringLiteral("ANTONIO")}));
}

// Two ticked optional filters narrow the search together.
TEST_F(Localiza, OptionalFilters)
{
    // Declared before the form, which keeps a pointer to it, so it is destroyed after the form.
    TDataSet filtros;
    filtros.AddFieldDef(QStringLiteral("OK"), TFieldType::ftBoolean);
    filtros.AddFieldDef(QStringLiteral("DESCRICAO"), TFieldType::ftString, 40);
    filtros.AddFieldDef(QStringLiteral("FILTRO"), TFieldType::ftString, 100);
    filtros.CreateDataSet();
    // The third filter can never be true. It starts unticked, so ticking it must empty the result
    // and unticking it must bring the rows back.
    for (auto [ok, d, w] : {std::tuple{true, "Com limite", "LIMITE > 10 OR LIMITE IS NULL"},
                            std::tuple{true, "Começa com A", "NOME LIKE 'A%'"},
                            std::tuple{false, "Nenhum", "1 = 0"}}) {
        filtros.Append();
        filtros.FieldByName(QStringLiteral("OK")).SetAsBoolean(ok);
        filtros.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QString::fromUtf8(d));
        filtros.FieldByName(QStringLiteral("FILTRO")).SetAsString(QString::fromUtf8(w));
        filtros.Post();
    }
    // Built here and not through Abre, which shows the form at once: the filters have to be in
    // place before the showing.
    auto f = std::make_unique<TFormLocalizaPadrao>();
    f->DefineCampos(Campos);
    f->ZQueryLoc = &Consulta;
    f->NomeTabela = QStringLiteral("CLI");
    f->DSFiltros = &filtros;
    // With inactive rows allowed, only the ticked filters can keep BRUNO out: his limit is 0 and
    // his name does not start with A.
    f->checkMostrarInativos->setChecked(true);
    f->show();
    f->activateWindow();
    ASSERT_TRUE(TestUi::WaitFor([&] { return f->isActiveWindow(); }));
    EXPECT_TRUE(f->painelFiltros->isVisible());
    Campo(*f, QStringLiteral("Nome"));
    f->Pesquisa(false);
    EXPECT_EQ(Nomes(Consulta), (QStringList{QStringLiteral("ANA"), QStringLiteral("ANTONIO")}));
    // Space in the filter grid ticks the current row's OK and searches again.
    filtros.Last();
    f->dbGridFiltrosOpc->setFocus();
    // The current row is "Nenhum", so the tick adds its 1 = 0 to the other two conditions and no
    // row is left.
    QTest::keyClick(f->dbGridFiltrosOpc, Qt::Key_Space);
    EXPECT_TRUE(Consulta.IsEmpty());
    EXPECT_TRUE(f->EditPesquisa->hasFocus());
    // A click on the description moves to the OK column; a click on OK ticks it off and searches.
    TDBGridVyr &g = *f->dbGridFiltrosOpc;
    const int ok = g.SectionOf(g.ColumnByFieldName(QStringLiteral("OK")));
    const int descricao = g.SectionOf(g.ColumnByFieldName(QStringLiteral("DESCRICAO")));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(2, descricao)).center());
    EXPECT_EQ(g.currentIndex().column(), ok);
    // The filter is still ticked. Had the click on the description changed it, the search would
    // have brought back ANA and ANTONIO.
    EXPECT_TRUE(Consulta.IsEmpty()) << "no search";
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(2, ok)).center());
    EXPECT_EQ(Nomes(Consulta), (QStringList{QStringLiteral("ANA"), QStringLiteral("ANTONIO")}));
    EXPECT_TRUE(f->EditPesquisa->hasFocus());
}

// A failing search rolls back only its own transaction, says why and keeps the window.
TEST_F(Localiza, FailureKeepsTheWindowAndTheCallersTransaction)
{
    auto f = Abre();
    // The server rejects the unknown column, which makes the search fail after its transaction has
    // begun.
    f->CamposTabela = QStringLiteral("CLI.NAOEXISTE");
    // The round without a caller's transaction has to come first, since the second one leaves its
    // transaction open.
    for (bool doChamador : {false, true}) TestLinha::Rodar(doChamador, [&] {
        // Emptied in each round, so that the count below covers one search.
        Servicos->Chamadas.clear();
        if (doChamador)
            DMZIniciaTransacao();
        f->Pesquisa(true);
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        EXPECT_TRUE(Servicos->Mensagens().at(0).Texto.startsWith(QStringLiteral("Não foi possível pesquisar.\r\nMotivo: ")));
        EXPECT_EQ(Servicos->Mensagens().at(0).Especie, QLatin1Char('E'));
        EXPECT_TRUE(f->isVisible());
        // With a transaction of the caller's, it must still be active after the failure; without
        // one, nothing may be left open.
        EXPECT_EQ(DMZ->TransacaoAtiva, doChamador);
    });
    // Ends the transaction that the second round opened and the form rightly left alone.
    DMZRollbackTransacao();
}

// Closing writes the position, the grid's layout and both list indices; the next showing reads
// them back. A layout for another set of columns is ignored.
TEST_F(Localiza, SettingsWrittenAndReadBack)
{
    {
        auto f = Abre();
        Campo(*f, QStringLiteral("Nome"));
        f->cbbTipoFiltro->setCurrentIndex(1);
        f->Pesquisa(false);
        f->DBGrid1->horizontalHeader()->resizeSection(0, 177);
        // Closing the window, even without an answer, is what writes the settings.
        f->reject();
    }
    EXPECT_TRUE(QFileInfo::exists(TempPath() + QStringLiteral("/FormLocalizaCLI.col")));
    {
        auto f = Abre();
        EXPECT_EQ(f->cbbCampos->currentText(), QStringLiteral("Nome"));
        EXPECT_EQ(f->cbbTipoFiltro->currentText(), QStringLiteral("contém;"));
        EXPECT_EQ(f->DBGrid1->horizontalHeader()->sectionSize(0), 177);
        f->reject();
    }
    {
        auto f = std::make_unique<TFormLocalizaPadrao>();
        f->setObjectName(QStringLiteral("FormLocalizaCLI"));
        // Same object name, so the same settings file, but the statement now gives two columns
        // where the saved layout was made for all those of CLI.
        f->DefineCampos({Campos[0], Campos[1]});
        f->ZQueryLoc = &Consulta;
        f->NomeTabela = QStringLiteral("CLI");
        f->CamposTabela = QStringLiteral("CLI.CODIGO, CLI.NOME");
        // The query served the earlier showings with more columns. Closing it makes sure that the
        // two counted below come from this form's statement.
        Consulta.Close();
        f->show();
        ASSERT_EQ(Consulta.FieldCount(), 2);
        EXPECT_NE(f->DBGrid1->horizontalHeader()->sectionSize(0), 177);
    }
}
