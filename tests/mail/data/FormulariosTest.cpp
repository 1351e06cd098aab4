/*
 * Tests helpers that work on live Qt widgets: checking the text of a combo box, moving the focus
 * by keyboard, measuring text and placing the caret in an edit. Messages to the user are recorded
 * by the fixture's service object and not shown, so a test can count and inspect them.
 */
#include "MailDataFixture.h"
#include "U_FUNCOES.Formularios.h"
#include "LinhaTest.h"
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

class AuxiliaresFormulario : public MailTest {};

TEST_F(AuxiliaresFormulario, ValidaComboBox)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("Talvez")});
    // Fica is the text left in the box. A match ignores case and takes the spelling of the item,
    // so não becomes Não. Blanks alone are accepted and cleared, but "Sim " with its trailing
    // space is refused and left as typed.
    const struct {
        const char *Texto;
        bool Valido;
        const char *Fica;
    } casos[] = {
        {"  ", true, ""},
        {"", true, ""},
        {"não", true, "Não"},
        {"TALVEZ", true, "Talvez"},
        {"Sim ", false, "Sim "},
        {"x", false, "x"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Texto, [&] {
        // Clears the recorded calls so that the count below belongs to this row alone.
        Servicos->Chamadas.clear();
        combo.setEditText(QString::fromUtf8(c.Texto));
        EXPECT_EQ(ValidaComboBox(&combo), c.Valido);
        EXPECT_EQ(combo.currentText(), QString::fromUtf8(c.Fica));
        EXPECT_EQ(Servicos->Mensagens().size(), c.Valido ? 0u : 1u);
    });
    // Reads the message left by the last row, so that row has to be a refused one.
    const TChamadaUsuario m = Servicos->Mensagens().at(0);
    EXPECT_EQ(m.Texto, QStringLiteral("Opção inválida!"));
    EXPECT_EQ(m.Titulo, QString());
    EXPECT_EQ(m.Especie, QLatin1Char('A'));

    // A widget that is not a combo box, or none at all, gives false.
    QLineEdit nao;
    EXPECT_FALSE(ValidaComboBox(&nao));
    EXPECT_FALSE(ValidaComboBox(nullptr));
}

TEST_F(AuxiliaresFormulario, NavegaTecladoMovesBetweenControls)
{
    QWidget form;
    auto *l = new QVBoxLayout(&form);
    QLineEdit *e[3];
    for (auto &x : e) {
        x = new QLineEdit(&form);
        l->addWidget(x);
    }
    form.show();
    e[0]->setFocus();
    // Return moves the focus one control forward, and the key comes back unchanged.
    EXPECT_EQ(NavegaTeclado(form, Qt::Key_Return, false, false), int(Qt::Key_Return)) << "the key is kept";
    EXPECT_EQ(form.focusWidget(), e[1]);
    NavegaTeclado(form, Qt::Key_Down, false, false);
    EXPECT_EQ(form.focusWidget(), e[2]);
    // The last argument switches the arrow keys off, so the focus stays on the third edit.
    NavegaTeclado(form, Qt::Key_Up, false, true);
    EXPECT_EQ(form.focusWidget(), e[2]) << "arrows switched off";
    NavegaTeclado(form, Qt::Key_Up, false, false);
    EXPECT_EQ(form.focusWidget(), e[1]);
    NavegaTeclado(form, Qt::Key_A, true, false);
    EXPECT_EQ(form.focusWidget(), e[1]);
    // Without the close flag, Escape steps back one control, here from the second edit to the
    // first.
    NavegaTeclado(form, Qt::Key_Escape, false, false);
    EXPECT_EQ(form.focusWidget(), e[0]);
    EXPECT_TRUE(form.isVisible());
    NavegaTeclado(form, Qt::Key_Escape, true, false);
    EXPECT_FALSE(form.isVisible()) << "Escape closes the form when asked";
}

TEST_F(AuxiliaresFormulario, TextSizeAndCaret)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(12);
    const QSize curto = TamanhoTexto(QStringLiteral("ab"), f);
    const QSize longo = TamanhoTexto(QStringLiteral("abab"), f);
    EXPECT_GT(curto.width(), 0);
    EXPECT_EQ(curto.height(), longo.height());
    // Twice the text should be about twice as wide; two pixels are allowed for rounding.
    EXPECT_NEAR(longo.width(), 2 * curto.width(), 2);

    QWidget form;
    auto *l = new QVBoxLayout(&form);
    auto *a = new QLineEdit(QStringLiteral("texto"), &form);
    auto *b = new QLineEdit(&form);
    l->addWidget(a);
    l->addWidget(b);
    EXPECT_FALSE(ClicaNoEdit(*a)) << "not shown";
    form.show();
    b->setFocus();
    // The caret starts at 0, so position 5, the end of the five letters, shows that the call moved
    // it.
    a->setCursorPosition(0);
    EXPECT_TRUE(ClicaNoEdit(*a));
    EXPECT_EQ(form.focusWidget(), a);
    EXPECT_EQ(a->cursorPosition(), 5);
}
