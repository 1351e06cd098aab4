#pragma once
// What a user sees of a control: the part its ancestors leave visible, and whether its text fits.
#include <QLabel>
#include <QWidget>

namespace Vista {

// The part of a widget that its ancestors up to aAte leave visible, in aAte's coordinates.
inline QRect Visivel(const QWidget *w, const QWidget *aAte)
{
    QRect r(w->mapTo(aAte, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != aAte; p = p->parentWidget())
        r &= QRect(p->mapTo(aAte, QPoint(0, 0)), p->size());
    return r;
}

// The label shown whole where it is: in sight up to aAte and its text within its room.
inline bool Inteiro(const QLabel *l, const QWidget *aAte)
{
    return Visivel(l, aAte).size() == l->size() && l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
}

// Where the label's text is drawn, in aAte's coordinates (left aligned text assumed for others).
inline QRect AreaDoTexto(const QLabel *l, const QWidget *aAte)
{
    const int largura = std::min(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width());
    const int left = l->alignment() & Qt::AlignRight ? l->width() - largura : 0;
    return QRect(l->mapTo(aAte, QPoint(left, 0)), QSize(largura, l->height()));
}

}  // namespace Vista
