#pragma once
// What every window of a program shares from the start, and ending the program from inside a
// window: the request is remembered (so the caller of a modal window can tell it from a plain
// close) and every running event loop is told to return.
#include <QString>
#include <functional>

class QWidget;

namespace Ui {

// The program's title, which message captions fall back to. Kept apart from Qt's display name:
// Qt appends that to every window's caption. Unset, the display name serves.
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

// Once, right after the application object is built and before any window: Enter (Return or the
// keypad's) on a focused push button presses it, as Space does. A window or control that takes
// the key itself (moving to the next control, say) keeps it. No button answers an Enter pressed in
// another control unless its window made it the default (setDefault): a dialog picks none by itself.
// Qt's own dialogs and buttons speak Brazilian Portuguese whatever the machine's locale, and the
// pictures come from the icon theme below, whatever the desktop. A window larger than its screen is
// fitted to it as it is shown, and again when its screen changes (Ui.AjusteTela.h).
void PrepareApplication();

// The icon theme the programs' pictures come from.
inline constexpr const char *TemaIcones = "breeze";

// Runs `acao` once, when the window has first been put on the screen and painted and the event
// loop has come back (the window answers input from then on). Nothing when the window goes first.
// A window shown minimised runs it at once after the showing; one that is not painted within
// EsperaPrimeiraPintura() of its showing (on another workspace, say) runs it then.
void AposPrimeiraPintura(QWidget *janela, std::function<void()> acao);
inline constexpr int EsperaPrimeiraPinturaMs = 2000;
// The wait of the windows given to AposPrimeiraPintura from now on (EsperaPrimeiraPinturaMs unless
// changed); returns the one it replaces. Tests lengthen it to tell the window's paths apart.
int EsperaPrimeiraPintura();
int DefinirEsperaPrimeiraPintura(int ms);

void Terminate();
bool Terminated();
// Forgets an earlier request; for a process that runs several starts (tests).
void ResetTerminated();

}  // namespace Ui
