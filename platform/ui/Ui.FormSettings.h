#pragma once
// A form's settings between runs, in ini files of a folder the program chooses: single values per
// form ("<form name>.DEF", one section named after the form) and window placement (one file per
// program, one section per form). Main thread only.
#include <QString>

class QWidget;

namespace Ui {

// "FORMS" + the program's file name with its extension replaced by ".DEF", in the folder.
QString ArquivoPosicaoForms(const QString &pasta);

// "Maximized" and, when the form is not maximised, "Left", "Top", "Width" and "Height": a maximised
// form keeps its last normal place in the file.
void SalvaPosicaoForm(const QString &arquivo, const QWidget &form, const QString &secao);
// Missing numbers keep the form's own; "Maximized" (default false) maximises it after placing it.
void CarregaPosicaoForm(const QString &arquivo, QWidget &form, const QString &secao);

// Kinds of a single setting.
enum TTipoConfig { tcTexto = 0, tcInteiro = 1, tcReal = 2, tcData = 3, tcHora = 4, tcDataHora = 5, tcLogico = 6 };

// Converts the text by its kind (Brazilian formats) and writes it; false, writing nothing, when the
// text does not convert or the kind is unknown, and false when the file cannot be written.
bool GravaConfigForm(const QString &pasta, const QWidget &form, const QString &chave, const QString &valor, int tipo);
// The value as text; a missing or unreadable key gives "", "0", "0", today, now, now or "False".
QString LeConfigForm(const QString &pasta, const QWidget &form, const QString &chave, int tipo);

}  // namespace Ui
