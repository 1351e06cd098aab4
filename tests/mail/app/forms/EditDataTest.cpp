/*
 * Exercises the date field with its label and calendar, the record navigator, and the creation of
 * objects by class name. The field tests set a text and then read it back as a date or an SQL
 * literal, or let the focus leave and look at what was recorded in Servicos. TJanelaData supplies
 * a shown, active window with a second field, because leaving needs somewhere to go. The calendar
 * is modal, so it is handled by a script set up before the double click. The navigator and
 * creation tests need no database fixture.
 */
#include "DBNewNavigator.h"
#include "EditData.h"
#include "MailDataFixture.h"
#include "U_CALENDARIO.h"
#include "UCriaObjetoPorNomeClasse.h"
#include "UiTest.h"
#include "LinhaTest.h"
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// A window with the date field and a second field to leave it for.
struct TJanelaData {
    // Parent of both fields, which are freed with it; that is why nothing deletes them.
    QWidget janela;
    TEditData *data;
    QLineEdit *outro;
    TJanelaData()
    {
        data = new TEditData(&janela);
        data->SetName(QStringLiteral("EditData1"));
        data->SetBounds(100, 40, 90, 22);
        outro = new QLineEdit(&janela);
        outro->setGeometry(100, 80, 90, 22);
        janela.resize(300, 150);
        janela.show();
        janela.activateWindow();
        // An EXPECT, since a constructor cannot contain an ASSERT. Without an active window the
        // focus would not move between the two fields.
        EXPECT_TRUE(TestUi::WaitFor([&] { return janela.isActiveWindow(); }));
    }
    // Types the text into the field and leaves it with Tab.
    void Sai(const QString &texto)
    {
        data->setFocus(Qt::TabFocusReason);
        data->SetText(texto);
        // No key is pressed: the focus is moved with Tab as its reason, and that sets off the
        // check on leaving.
        outro->setFocus(Qt::TabFocusReason);
    }
};

}  // namespace

class DataEdit : public MailTest {};

// The label keeps its size and stands where its position and the edit's on-screen alignment say;
// a right-to-left edit exchanges left and right.
TEST_F(DataEdit, LabelPlacementByPositionAlignmentAndReadingDirection)
{
    QWidget pai;
    auto *e = new TEditData(&pai);
    e->EditLabel()->SetCaption(QStringLiteral("Vencimento"));
    e->SetBounds(200, 100, 90, 22);
    // Measured once, after the caption is set, and then used both for the expected places and to
    // show that moving never resizes the label.
    const QSize l = e->EditLabel()->size();
    ASSERT_GT(l.width(), 0);
    enum { esquerda, direita, centro };
    // Left, right and centre for an edit at 200 that is 90 wide. A label 60 wide would stand at
    // 200, 230 or 215.
    const int xs[] = {200, 200 + 90 - l.width(), 200 + (90 - l.width()) / 2};
    struct TCaso {
        TLabelPosition Posicao;
        TAlignment Alinhamento;
        bool DireitaParaEsquerda;
        int X;  // index into xs, or -1 for the side positions
    };
    // Right-to-left swaps left and right above and below the edit and leaves the centre alone. At
    // the sides the alignment has no effect, so those rows carry no index.
    const TCaso casos[] = {
        {lpAbove, Ui::taLeftJustify, false, esquerda},  {lpAbove, Ui::taRightJustify, false, direita},
        {lpAbove, Ui::taCenter, false, centro},         {lpAbove, Ui::taLeftJustify, true, direita},
        {lpAbove, Ui::taRightJustify, true, esquerda},  {lpAbove, Ui::taCenter, true, centro},
        {lpBelow, Ui::taLeftJustify, false, esquerda},  {lpBelow, Ui::taRightJustify, false, direita},
        {lpBelow, Ui::taCenter, false, centro},         {lpBelow, Ui::taLeftJustify, true, direita},
        {lpBelow, Ui::taRightJustify, true, esquerda},  {lpBelow, Ui::taCenter, true, centro},
        {lpLeft, Ui::taLeftJustify, false, -1},         {lpLeft, Ui::taRightJustify, false, -1},
        {lpLeft, Ui::taCenter, true, -1},               {lpRight, Ui::taLeftJustify, false, -1},
        {lpRight, Ui::taRightJustify, true, -1},        {lpRight, Ui::taCenter, false, -1},
    };
    for (const TCaso &c : casos) {
        // One edit goes through all the rows, so each row also moves the label away from where the
        // row before left it.
        e->SetBiDiMode(c.DireitaParaEsquerda ? Ui::bdRightToLeft : Ui::bdLeftToRight);
        e->SetAlignment(c.Alinhamento);
        e->SetLabelPosition(c.Posicao);
        e->SetLabelSpacing(4);
        const QPoint p = e->EditLabel()->pos();
        SCOPED_TRACE(testing::Message() << "position " << c.Posicao << " alignment " << c.Alinhamento << " rtl "
                                        << c.DireitaParaEsquerda);
        EXPECT_EQ(e->EditLabel()->size(), l);
        switch (c.Posicao) {
        // With a label 13 high and a gap of 4 the top is 100 - 13 - 4 = 83; below, it is 100 + 22
        // + 4 = 126 whatever the height.
        case lpAbove: EXPECT_EQ(p, QPoint(xs[c.X], 100 - l.height() - 4)); break;
        case lpBelow: EXPECT_EQ(p, QPoint(xs[c.X], 100 + 22 + 4)); break;
        // Centred on the edit's height with whole-number division: for a label 13 high, (22 - 13)
        // / 2 gives 4 and the top is 104.
        case lpLeft: EXPECT_EQ(p, QPoint(200 - l.width() - 4, 100 + (22 - l.height()) / 2)); break;
        case lpRight: EXPECT_EQ(p, QPoint(200 + 90 + 4, 100 + (22 - l.height()) / 2)); break;
        }
    }
}

TEST_F(DataEdit, DatesAndTheirSqlLiterals)
{
    TEditData e;
    // A blank field does not hold an empty string but the text TextoVazio() gives, so code testing
    // for blank must compare with that.
    EXPECT_EQ(e.Text(), TEditData::TextoVazio());
    EXPECT_EQ(e.width(), 90);
    struct TCaso {
        QString Texto;
        TDateTime Data;
        QString Sql;
    };
    // The literal puts the month first, so 5 March, shown as 05/03/2021, becomes '03/05/2021'. A
    // day that does not exist and a blank field both give date 0 and NULL, without quotes.
    const TCaso casos[] = {
        {QStringLiteral("05/03/2021"), Rtl::FromQDate(QDate(2021, 3, 5)), QStringLiteral("'03/05/2021'")},
        {QStringLiteral("31/12/1999"), Rtl::FromQDate(QDate(1999, 12, 31)), QStringLiteral("'12/31/1999'")},
        {QStringLiteral("31/02/2021"), 0, QStringLiteral("NULL")},
        {QString(), 0, QStringLiteral("NULL")},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Texto.toStdString(), [&] {
        e.SetText(c.Texto);
        EXPECT_EQ(e.Date(), c.Data);
        EXPECT_EQ(e.TextBD(), c.Sql);
    });
    // The other direction, from date to text, on a leap day.
    e.SetDate(Rtl::FromQDate(QDate(2024, 2, 29)));
    EXPECT_EQ(e.Text(), QStringLiteral("29/02/2024"));
}

// Leaving the field: a full date comes back in the short format, a blank one passes unless it
// must be checked, anything else is refused with the system box and the field keeps the focus.
TEST_F(DataEdit, LeavingTheField)
{
    struct TCaso {
        QString Texto;
        // Whether a blank date is refused on leaving.
        bool Valida;
        QString Depois;     // the text after leaving
        QString Mensagem;   // empty: none
    };
    const QString vazio = TEditData::TextoVazio();
    // A two-digit year is completed, 21 giving 2021. The flag matters for blank fields only:
    // 31/02/2021 is refused with it and without it, and the message quotes the field's text.
    const TCaso casos[] = {
        {QStringLiteral("05/03/21"), false, QStringLiteral("05/03/2021"), QString()},
        {QString(), false, vazio, QString()},
        {QString(), true, vazio, vazio + QStringLiteral(" data em branco não permitida")},
        {QStringLiteral("31/02/2021"), false, QStringLiteral("31/02/2021"), QStringLiteral("31/02/2021 não é uma data válida")},
        {QStringLiteral("31/02/2021"), true, QStringLiteral("31/02/2021"), QStringLiteral("31/02/2021 não é uma data válida")},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(testing::Message() << c.Texto.toStdString() << " valida " << c.Valida, [&] {
        Servicos->Chamadas.clear();
        TJanelaData j;
        j.data->SetValidaAoSair(c.Valida);
        j.Sai(c.Texto);
        if (c.Mensagem.isEmpty()) {
            // Lets a delayed box or a return of the focus happen before their absence is checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(Servicos->Chamadas.empty());
            EXPECT_TRUE(j.outro->hasFocus());
        } else {
            // The box may come only after the focus change has been handled, so it is waited for.
            ASSERT_TRUE(TestUi::WaitFor([&] { return !Servicos->Chamadas.empty(); }));
            const TChamadaUsuario &m = Servicos->Chamadas.at(0);
            EXPECT_EQ(m.Tipo, TChamadaUsuario::CaixaSistema);
            EXPECT_EQ(m.Texto, c.Mensagem);
            EXPECT_EQ(m.Titulo, QStringLiteral("Erro"));
            EXPECT_EQ(m.Icone, TIconeSistema::Erro);
            // The focus had already gone to the other field, so this shows it was brought back.
            EXPECT_TRUE(TestUi::WaitFor([&] { return j.data->hasFocus(); }));
        }
        // Checked for refused texts as well: they stay as they were typed.
        EXPECT_EQ(j.data->Text(), c.Depois);
    });
}

TEST_F(DataEdit, ReadOnlyDoubleClickOpensNothing)
{
    TestUi::TModalScript script;  // no window expected
    TJanelaData j;
    j.data->SetReadOnly(true);
    j.data->SetText(QStringLiteral("15/03/2020"));
    QTest::mouseDClick(j.data, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(j.data->Text(), QStringLiteral("15/03/2020"));
}

// The calendar opens on the field's date; a chosen day fills the field, Esc leaves it as it was.
TEST_F(DataEdit, CalendarOnDoubleClick)
{
    // Both halves use this window, and the second counts on Esc having left March 2020 in the
    // field.
    TJanelaData j;
    j.data->SetText(QStringLiteral("15/03/2020"));
    {
        TestUi::TModalScript script;
        script.On<TF_CALENDARIO>([](TF_CALENDARIO &f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Calendario"));
            EXPECT_EQ(f.Date(), QDate(2020, 3, 15));
            EXPECT_EQ(f.LabelMes->text(), QStringLiteral("Março / 2020"));
            // The global points to the calendar while it is open and must be null again once it
            // has closed, as checked below.
            EXPECT_EQ(F_CALENDARIO, &f);
            f.Button2->click();  // browses to another month, then gives up
            QTest::keyClick(f.Calendario, Qt::Key_Escape);
            // Ends the modal loop if Esc has not closed the window, so the test cannot hang here.
            if (f.isVisible())
                f.reject();
        });
        QTest::mouseDClick(j.data, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(script.Pending(), 0);
    }
    EXPECT_EQ(j.data->Text(), QStringLiteral("15/03/2020"));
    EXPECT_EQ(F_CALENDARIO, nullptr);
    {
        TestUi::TModalScript script;
        script.On<TF_CALENDARIO>([](TF_CALENDARIO &f) {
            f.Button1->click();  // next month
            EXPECT_EQ(f.LabelMes->text(), QStringLiteral("Abril / 2020"));
            f.Calendario->setSelectedDate(QDate(2020, 4, 9));
            // Selecting a day from code does not emit activated, so the signal is sent by hand; it
            // is what makes the selected day the choice.
            emit f.Calendario->activated(QDate(2020, 4, 9));  // Enter or a double click on the day
        });
        QTest::mouseDClick(j.data, Qt::LeftButton, {}, QPoint(5, 5));
    }
    EXPECT_EQ(j.data->Text(), QStringLiteral("09/04/2020"));
    EXPECT_TRUE(j.data->hasFocus());
}

TEST(Navegador, TenCaptionsUnderTheirGlyphs)
{
    TDBNewNavigator n;
    // Listed in the order of TNavigateBtn, since the loop uses one index for both the button and
    // its caption. A new button has to be added at the same place in both.
    const QStringList esperadas{QStringLiteral("Inicio"),  QStringLiteral("Anterior"), QStringLiteral("Próximo"),
                                QStringLiteral("Último"),  QStringLiteral("Novo"),     QStringLiteral("Apagar"),
                                QStringLiteral("Alterar"), QStringLiteral("Gravar"),   QStringLiteral("Cancelar"),
                                QStringLiteral("Atualizar")};
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        QToolButton *b = n.Buttons(static_cast<TNavigateBtn>(i));
        EXPECT_EQ(b->text(), esperadas[i]);
        EXPECT_EQ(b->toolTip(), esperadas[i]);
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
}

TEST(Navegador, MovesTheBoundDataSet)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("N"), TFieldType::ftInteger);
    ds.CreateDataSet();
    // Leaves three posted records with the last one current, so the first click has somewhere to
    // move.
    for (int i = 1; i <= 3; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("N")).SetAsInteger(i);
        ds.Post();
    }
    // Declared after the data set and so destroyed before it; the navigator is never left bound to
    // one that has gone.
    TDBNewNavigator n;
    n.SetDataSet(&ds);
    n.Buttons(nbFirst)->click();
    EXPECT_EQ(ds.RecNo(), 1);
    n.Buttons(nbNext)->click();
    EXPECT_EQ(ds.RecNo(), 2);
    n.Buttons(nbLast)->click();
    EXPECT_EQ(ds.RecNo(), 3);
    n.Buttons(nbPrior)->click();
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST(Instanciar, ByQualifiedNameOrClassReference)
{
    // Creating by name needs this registration first. The name asked for is the registered one, a
    // dot and the class name.
    TRetorna_TObject::Registra<TDBNewNavigator>(QStringLiteral("DBNewNavigator"));
    struct TCaso {
        QVariant Valor;
        QString Classe;  // empty: refused
        QString Inicio;  // of the refusal
    };
    // Names are matched with their case and need the part before the dot. A class reference works
    // for the navigator but not for QObject itself, and a value of another kind, such as 42, has a
    // refusal of its own.
    const TCaso casos[] = {
        {QStringLiteral("DBNewNavigator.TDBNewNavigator"), QStringLiteral("TDBNewNavigator"), QString()},
        {TRetorna_TObject::Classe(&TDBNewNavigator::staticMetaObject), QStringLiteral("TDBNewNavigator"), QString()},
        {QStringLiteral("dbnewnavigator.TDBNewNavigator"), QString(),
         QStringLiteral("dbnewnavigator.TDBNewNavigator Classe Não encontrada\r\n"
                        "<Lembrete : verifique ortografia&nbsp; / Case Sensitive>\r\nMensagem Original\r\n")},
        {QStringLiteral("TDBNewNavigator"), QString(), QStringLiteral("TDBNewNavigator Classe Não encontrada\r\n")},
        {TRetorna_TObject::Classe(&QObject::staticMetaObject), QString(),
         QStringLiteral("O parâmetro passado deve ser do tipo Tclass\r\nMensagem Original\r\n")},
        {QVariant(42), QString(), QStringLiteral("O parâmetro passado não é válidado para a função\r\nMensagem Original\r\n")},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Valor.toString().toStdString(), [&] {
        if (!c.Classe.isEmpty()) {
            // The caller owns the new object.
            std::unique_ptr<QObject> o(TRetorna_TObject::Instanciar(c.Valor));
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(QString::fromLatin1(o->metaObject()->className()), c.Classe);
            return;
        }
        try {
            // Should an object come back after all, it is freed before the failure is recorded.
            delete TRetorna_TObject::Instanciar(c.Valor);
            ADD_FAILURE() << "no failure";
        } catch (const WInstancia_Not_Null &e) {
            // Only the start is compared, because the rows leave out what follows it in the
            // message.
            EXPECT_TRUE(e.Message().startsWith(c.Inicio)) << e.Message().toStdString();
        }
    });
}
