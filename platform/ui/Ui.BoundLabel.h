#pragma once
// The caption label that stands beside an edit, on the side and at the gap the edit asks for.
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>
#include "Ui.Types.h"

namespace Ui {

// Top-left corner of a label of the given size bound to an edit at `edit` (parent coordinates).
// `alignment` is the edit's text alignment as seen on screen (left and right already exchanged for
// a right-to-left edit); above and below, the label lines up with it.
QPoint BoundLabelPos(const QRect &edit, const QSize &label, TLabelPosition position, int spacing, TAlignment alignment);

// A label that sizes itself to its caption and tells its edit whenever its size changes.
class TCustomBoundLabel : public QLabel {
    Q_OBJECT
public:
    explicit TCustomBoundLabel(QWidget *parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);

protected:
    // The label's size changed; the edit places it again.
    virtual void SizeChanged() {}
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
};

}  // namespace Ui
