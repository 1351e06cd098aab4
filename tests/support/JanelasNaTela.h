#pragma once
// Windows as a person meets them on a small screen at 125-200 %, under a real window manager: every
// screen size people use, each on an X display of its own with openbox, each scale factor in a run of
// the test's binary of its own (TelaTeste::Rodar); in the child, each window opened in turn is looked
// at with Conferir once the window manager framed it.
#include <QRect>
#include <QString>
#include <QWidget>

namespace TelaTeste {

// Runs `aTeste` (which asks NaTelaDeTeste()) on 1280×1024, 1366×768 (also with a panel of 32 px at
// its foot that keeps its strut) and 1920×1080 at 125, 150, 175 and 200 %, each on Xvfb with
// openbox; a failure for every run that did not pass.
void NasTelasComGerenciador(const QString &aTeste);

// Shows the window (not modal), waits until the window manager framed it and the program fitted it
// to that frame, and looks at it as its user would:
// - its frame lies within the free area of the screen (that a panel leaves);
// - every enabled control on show, and every field on show (a disabled one is read), lies whole
//   within that area, or a scroll bar on show that the wheel moves brings it there: a button with no
//   part on show that no such bar reaches fails;
// - every text on show (a label's, a read-only or disabled field's, a group box's title, a check box's
//   or a radio button's) is whole: its widget is large enough for it in the font it has, it lies
//   within that area or a scroll away as the controls, and no control, list or other text comes over
//   it there;
// - the button of a field (right beside it, as built) stays beside it;
// - no two push buttons cover each other;
// - each takes a real press of the pointer at the middle of what shows of it (the press is let go
//   away from it, so nothing is clicked).
void Conferir(QWidget &aJanela, const QString &aNome);

// The widget shows whole within the free area of its screen as it is, no scroll needed (the buttons
// that act on a whole window).
bool Inteiro(const QWidget &w);

// Everything the window manager was asked before this is done once it has framed a window shown after
// it: it takes the requests in turn. True once it framed that window; `aMoldura`, where given, gets its
// frame.
bool GerenciadorEmDia(QRect *aMoldura = nullptr);

}  // namespace TelaTeste
