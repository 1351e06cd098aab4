/*
 * Computes where a caption label goes beside an edit, and keeps the label as large as its text
 * needs. A new caption or font resizes the label and then calls SizeChanged, the hook through
 * which a derived class can place it again. One change may call the hook twice, directly and
 * through resizeEvent, so an override must bear repetition.
 */
#include "Ui.BoundLabel.h"

#include <QEvent>

namespace Ui {

QPoint BoundLabelPos(const QRect &edit, const QSize &label, TLabelPosition position, int spacing, TAlignment alignment)
{
    auto alignedLeft = [&] {
        switch (alignment) {
        // With an edit at left 10, 100 wide, and a label 40 wide, this gives 70, and centring
        // gives 40.
        case taRightJustify: return edit.left() + edit.width() - label.width();
        case taCenter: return edit.left() + (edit.width() - label.width()) / 2;
        case taLeftJustify: break;
        }
        return edit.left();
    };
    switch (position) {
    case lpAbove: return {alignedLeft(), edit.top() - label.height() - spacing};
    case lpBelow: return {alignedLeft(), edit.top() + edit.height() + spacing};
    case lpLeft: return {edit.left() - label.width() - spacing, edit.top() + (edit.height() - label.height()) / 2};
    case lpRight: return {edit.left() + edit.width() + spacing, edit.top() + (edit.height() - label.height()) / 2};
    }
    return edit.topLeft();
}

TCustomBoundLabel::TCustomBoundLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    adjustSize();
}

void TCustomBoundLabel::SetCaption(const QString &caption)
{
    setText(caption);
    adjustSize();
    // A hidden label hears of its new size only once shown; the edit places it now.
    SizeChanged();
}

void TCustomBoundLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    SizeChanged();
}

void TCustomBoundLabel::changeEvent(QEvent *e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        adjustSize();
        SizeChanged();
    }
}

}  // namespace Ui
