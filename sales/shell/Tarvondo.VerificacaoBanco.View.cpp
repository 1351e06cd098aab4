#include "Tarvondo.VerificacaoBanco.View.h"

#include "Tarvondo.Contas.Campos.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

// A dialog of the main window: the window manager keeps it above that window, which a click on the
// main window would otherwise raise over it.
TFormVerificacaoBanco::TFormVerificacaoBanco(QWidget *aJanelaPrincipal)
    : QWidget(aJanelaPrincipal, Qt::Dialog | Qt::FramelessWindowHint), FJanelaPrincipal(aJanelaPrincipal)
{
    setObjectName(QStringLiteral("FormVerificacaoBanco"));
    setWindowTitle(QStringLiteral("Tarvondo"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(520, 96);
    Ui::FillBackground(this, Ui::Color(clWhite));
    Contas::Cabecalho(this, QStringLiteral("painelTitulo"), QStringLiteral("Verificando o banco de dados local"), 520, 44);
    StatusBar1 = Ui::Place(Ui::Make<Ui::TLinhaStatus>(this, QStringLiteral("StatusBar1")), 16, 56, 488, 28);
    StatusBar1->setFont(Ui::WindowsFont(QStringLiteral("Segoe UI"), 10));
}

TFormVerificacaoBanco::~TFormVerificacaoBanco()
{
    // Also where no window manager does it: otherwise the main window's fields would take keys
    // without ever being entered or left.
    hide();
    if (FJanelaPrincipal && FJanelaPrincipal->isVisible() && QApplication::activeWindow() != FJanelaPrincipal->window())
        FJanelaPrincipal->activateWindow();
}

void TFormVerificacaoBanco::Exibir()
{
    QRect area = FJanelaPrincipal && FJanelaPrincipal->isVisible() ? FJanelaPrincipal->frameGeometry() : QRect();
    if (area.isEmpty())
        if (QScreen *s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    move(area.center() - rect().center());
    show();
}
