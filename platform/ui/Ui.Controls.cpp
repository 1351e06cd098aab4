/*
 * Helpers that build, colour and caption widgets, and two classes for the time a program is busy
 * or waiting. Texts for hints go through PlainToolTip, so markup in them is shown as typed.
 * TJanelasDesabilitadas remembers the windows it disabled until Reabilita, while TCursorEspera
 * shows the wait cursor for as long as it lives.
 */
#include "Ui.Controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QTextDocument>

namespace Ui {

QColor Color(TColor color)
{
    return Rtl::ColorToQColor(color);
}

void FillBackground(QWidget *w, const QColor &color)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
}

void SetElidedText(QLabel *l, const QString &text)
{
    // Cut to the label's present width: a label resized later needs another call.
    const QString cabe = QFontMetrics(l->font()).elidedText(text, Qt::ElideRight, l->contentsRect().width());
    l->setText(cabe);
    l->setToolTip(cabe == text ? QString() : PlainToolTip(text));
}

QString PlainToolTip(const QString &text)
{
    // Qt's own guess, on the same text, decides how the hint is laid out.
    if (!Qt::mightBeRichText(text)) return text;
    // Escaping keeps a text such as <b> literal; pre-wrap keeps the line breaks and runs of spaces
    // that HTML would collapse.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void SetPlainToolTip(QWidget *w, const QString &text) { w->setToolTip(PlainToolTip(text)); }

void SetTextColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    // Labels, buttons and edits draw their text from different palette roles, so all three are
    // set.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

QLabel *Caption(QWidget *parent, const QString &name, const QString &text, int left, int top, const QFont &font)
{
    auto *l = Make<QLabel>(parent, name, text);
    if (font != QFont()) l->setFont(font);
    // After the font is set, so the size is measured with it.
    l->adjustSize();
    l->move(left, top);
    return l;
}

QPushButton *FlatButton(QWidget *parent, const QString &name, const QString &text, const QFont &font,
                        const QColor &textColor)
{
    auto *b = Make<QPushButton>(parent, name, text);
    b->setFlat(true);
    b->setFont(font);
    SetTextColor(b, textColor);
    return b;
}

QWidget *Panel(QWidget *parent, const QString &name, const QColor &color)
{
    auto *p = Make<QWidget>(parent, name);
    FillBackground(p, color);
    return p;
}

bool TJanelasDesabilitadas::Desabilita(const QWidget *exceto)
{
    // A second call before Reabilita changes nothing and returns false, so a nested caller can
    // tell that the windows are not its own to enable.
    if (!FJanelas.empty())
        return false;
    // Windows already disabled are not recorded, and so Reabilita leaves them disabled.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != exceto && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            FJanelas.emplace_back(w);
        }
    return true;
}

void TJanelasDesabilitadas::Reabilita()
{
    // A window destroyed in the meantime has left a null pointer here.
    for (const QPointer<QWidget> &w : FJanelas)
        if (w)
            w->setEnabled(true);
    FJanelas.clear();
}

// Qt stacks override cursors, so nested instances work if each is destroyed in turn.
TCursorEspera::TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TCursorEspera::~TCursorEspera() { QApplication::restoreOverrideCursor(); }

}  // namespace Ui
