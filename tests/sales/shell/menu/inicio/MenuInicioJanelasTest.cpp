// The start-up's windows over the main window: the check of the local file is a dialog of the main
// window, and a main window that is not painted (shown minimised, or on another workspace) does not
// hold the check and the login back.
#include "../MenuFixture.h"

#include "Rtl.SysUtils.h"
#include "Ui.Application.h"
#include "LinhaTest.h"

#include <QPointer>
#include <QWindow>

namespace {
// Sees every event of the application before its receiver does, and may take it away (as a window
// manager that never maps a window takes its exposures away).
class TFiltroApp : public QObject {
public:
    explicit TFiltroApp(std::function<bool(QObject *, QEvent *)> ver) : FVer(std::move(ver)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override { return FVer(o, e); }

private:
    std::function<bool(QObject *, QEvent *)> FVer;
};

bool EhJanelaDeVerificacao(QObject *o, QEvent *e)
{
    return e->type() == QEvent::Show && o->isWidgetType() && o->objectName() == QStringLiteral("FormVerificacaoBanco");
}
}  // namespace

// The check's window belongs to the main window: a window manager keeps it above that window, which
// a click would otherwise raise over it.
TEST_F(MenuTest, TheCheckWindowIsADialogOfTheMainWindow)
{
    UsuarioComTermosAceitos();
    // Downloaded today: the opening timer starts no download window over the test.
    Exec({QStringLiteral("UPDATE PAR SET ULT_ATU = '%1'").arg(Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), FAgora))});
    TF_MENU &m = Criar();
    QWidget *pai = nullptr;
    QWindow *paiTransitorio = nullptr;
    Qt::WindowFlags tipo;
    bool modal = false;
    TFiltroApp filtro([&](QObject *o, QEvent *e) {
        if (!EhJanelaDeVerificacao(o, e)) return false;
        auto *v = static_cast<QWidget *>(o);
        pai = v->parentWidget();
        paiTransitorio = v->windowHandle() ? v->windowHandle()->transientParent() : nullptr;
        tipo = v->windowFlags();
        modal = v->isModal();
        return false;
    });
    m.show();
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.ListasCarregadas(); }, 120000));

    EXPECT_EQ(pai, &m);
    ASSERT_NE(m.windowHandle(), nullptr);
    EXPECT_EQ(paiTransitorio, m.windowHandle());
    EXPECT_EQ(tipo & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(tipo.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(modal);
    EXPECT_EQ(FLogins, 1);
}

// A main window whose exposure never comes (the window manager keeps it off the screen) still gets
// the check and the login: shown minimised at once, on another workspace after a short wait. The
// minimised one is given a wait far beyond its test, so that only the start at once can serve it.
TEST_F(MenuTest, AMainWindowNotPaintedStillGetsTheCheckAndTheLogin)
{
    UsuarioComTermosAceitos();
    Exec({QStringLiteral("UPDATE PAR SET ULT_ATU = '%1'").arg(Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), FAgora))});
    FSessao.reset();
    struct Caso {
        const char *Nome;
        bool Minimizada;
        int Espera;
    };
    for (const Caso &c : {Caso{"shown minimised", true, 24 * 3600 * 1000}, Caso{"on another workspace", false, Ui::EsperaPrimeiraPinturaMs}})
        TestLinha::Rodar(c.Nome, [&] {
        FMenu.reset();
        FLogins = FEncerrou = 0;
        struct TEspera {
            int Anterior;
            ~TEspera() { Ui::DefinirEsperaPrimeiraPintura(Anterior); }
        } espera{Ui::DefinirEsperaPrimeiraPintura(c.Espera)};
        TF_MENU &m = Criar();
        bool verificou = false;
        int exposicoes = 0;
        TFiltroApp filtro([&](QObject *o, QEvent *e) {
            if (EhJanelaDeVerificacao(o, e)) verificou = true;
            if (e->type() == QEvent::Expose && m.windowHandle() && o == m.windowHandle()) {
                ++exposicoes;
                return true;
            }
            return false;
        });
        if (c.Minimizada) m.showMinimized();
        else m.show();
        ASSERT_TRUE(TestUi::WaitFor([&] { return verificou; }, 60000)) << "the check never ran";
        EXPECT_TRUE(TestUi::WaitFor([&] { return m.ListasCarregadas(); }, 120000));
        EXPECT_EQ(FLogins, 1);
        EXPECT_EQ(FEncerrou, 0);
        EXPECT_GT(exposicoes, 0) << "the main window's exposures were all kept away";
    });
}
