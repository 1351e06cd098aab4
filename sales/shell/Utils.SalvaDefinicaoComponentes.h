#pragma once
// Single settings of a form (the state of a check box, a period) and a form's placement between
// runs, in ini files of the user's configuration folder of the program (the folder of its settings
// file): "<form name>.DEF" with one section named after the form, and "FORMS<program>.DEF" with one
// section per form. Main thread only.
#include <QString>

class QWidget;

enum class TTipoDefinicoes { tdString, tdInteiro, tdValorDecimal, tdData, tdHora, tdDataHora, tdBoolean };

class TSalvaDefinicaoComponentes {
public:
    TSalvaDefinicaoComponentes() = delete;

    // The text converted by its kind and written under the key; false, writing nothing, when it
    // does not convert, and false when the file cannot be written.
    static bool Salvar(const QWidget &AForm, const QString &ANomeDefinicao, const QString &ADefinicao,
                       TTipoDefinicoes ATipoDefinicao);
    // The value as text; a missing key gives "", "0", "0", today, now, now or "False".
    static QString Carregar(const QWidget &AForm, const QString &ANomeDefinicao, TTipoDefinicoes ATipoDefinicao);

    // "Maximized" and, unless maximised, "Left", "Top", "Width", "Height".
    static void SaveFormStatus(const QWidget &AForm, const QString &ASection);
    // Places the form by the file (missing numbers keep its own) and maximises it when saved so.
    static void LoadFormStatus(QWidget &AForm, const QString &ASection);

    // The folder of the files (created when missing).
    static QString Pasta();
};
