#pragma once
// The main block of the mail program: the six parameters the ERP starts it with, and the run.
#include <QString>
#include <QStringList>

// A parameter given in double quotes loses them, each doubled quote inside becoming one; any
// other value stays as it is.
QString DesfazAspas(const QString &valor);
// Parameters 1 to 6 into the session record (3 and 6 dequoted; a missing one stays empty).
void GuardaParametros(const QStringList &parametros);
// Reads parameters 1 to 6 of the command line into the session record and blanks their text in
// argv at once: the password must not stay readable in the process's command line. Call before
// the application object exists (it copies the arguments).
void LeParametrosLinhaComando(int argc, char **argv);
// The program's title "Comunicação Interna Quva": message captions take it, window captions do not.
void DefineTituloAplicacao();
// A logout, `kill` or Ctrl+C (TERM, HUP, INT) ends the program as closing it does: the windows are
// closed, a dialog still open as refused, and every running loop returns. The database client would
// take these signals to cut every attachment under the open windows: it is told not to, and passes
// them on. Once, after the application object exists.
void TrataSinaisDeFim();
// The main block after the application object exists: a blank parameter among 1 to 5 ends the
// program after its message; otherwise the title, the settings, the modules and the main window,
// and the message loop. The exit status.
int ExecutaOstravelkin();
