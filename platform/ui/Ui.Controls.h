#pragma once
// One-line helpers for windows built in code: each control of a form takes its object name, place,
// caption, font and colour in one call that reads like the form's own description.
#include "Rtl.Graphics.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <type_traits>
#include <vector>

namespace Ui {

// A child of `parent` with its object name. A label shows its text as written, never as HTML:
// names, titles and answers from outside reach labels, and none of the programs' texts is markup.
template <class W, class... A>
W *Make(QWidget *parent, const QString &name, A &&...args)
{
    auto *w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(name);
    if constexpr (std::is_base_of_v<QLabel, W>) w->setTextFormat(Qt::PlainText);
    return w;
}

// Left, top, width and height in pixels of the parent's client area.
template <class W>
W *Place(W *w, int left, int top, int width, int height)
{
    w->setGeometry(left, top, width, height);
    return w;
}

// The colour of a form's BGR colour value (system colours included).
QColor Color(TColor color);

// Paints the widget's background in one colour.
void FillBackground(QWidget *w, const QColor &color);
// The text colour of a label, button or edit.
void SetTextColor(QWidget *w, const QColor &color);

// A value wider than its label ends in "…" and shows whole as the label's hint (no hint when it fits).
void SetElidedText(QLabel *l, const QString &text);

// A hint holding text from outside (a backend's answer, a database, a file, what a user typed), shown
// as written. Qt lays out a hint that looks like HTML as HTML, reading the files its pictures name: a
// text Qt would take for HTML is escaped and marked up so that it shows as it is; any other stays as
// it is.
QString PlainToolTip(const QString &text);
void SetPlainToolTip(QWidget *w, const QString &text);

// A label sized to its text at (left, top), as an auto-sized caption is.
QLabel *Caption(QWidget *parent, const QString &name, const QString &text, int left, int top,
                const QFont &font = QFont());

// A flat button (no frame), in the font and text colour given.
QPushButton *FlatButton(QWidget *parent, const QString &name, const QString &text, const QFont &font,
                        const QColor &textColor);

// A plain panel filled with one colour.
QWidget *Panel(QWidget *parent, const QString &name, const QColor &color);

// The other windows of the program disabled while a window shows, and given back: only those it
// disabled, and only once.
class TJanelasDesabilitadas {
public:
    // Disables every other visible, enabled top-level window; false when a list is held already.
    bool Desabilita(const QWidget *exceto);
    void Reabilita();
    int Quantidade() const { return static_cast<int>(FJanelas.size()); }
    ~TJanelasDesabilitadas() { Reabilita(); }

private:
    std::vector<QPointer<QWidget>> FJanelas;
};

// The hourglass while it lives, restored also when a failure leaves the scope.
class TCursorEspera {
public:
    TCursorEspera();
    ~TCursorEspera();
    TCursorEspera(const TCursorEspera &) = delete;
    TCursorEspera &operator=(const TCursorEspera &) = delete;
};

}  // namespace Ui
