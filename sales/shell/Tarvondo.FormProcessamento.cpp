/*
 * Shows a frameless, always-on-top window with a picture label over a bold caption, and runs the
 * movie between show and close. The constructor decides once whether there is an animation; the
 * two event handlers test the pointer, so the window also works with the caption alone.
 */
#include "Tarvondo.FormProcessamento.h"

#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QVBoxLayout>

TFormProcessamento::TFormProcessamento(QWidget *AOwner)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormProcessamento"));
    Ui::FillBackground(this, Ui::Color(0x3A2CED));
    auto *centro = new QVBoxLayout(this);
    Panel1 = Ui::Make<QWidget>(this, QStringLiteral("Panel1"));
    centro->addWidget(Panel1, 0, Qt::AlignCenter);
    auto *coluna = new QVBoxLayout(Panel1);
    ACBrGIF1 = Ui::Make<QLabel>(Panel1, QStringLiteral("ACBrGIF1"));
    ACBrGIF1->setFixedSize(185, 200);
    ACBrGIF1->setAttribute(Qt::WA_TranslucentBackground);
    ACBrGIF1->setAlignment(Qt::AlignCenter);
    coluna->addWidget(ACBrGIF1, 0, Qt::AlignHCenter);
    Label1 = Ui::Make<QLabel>(Panel1, QStringLiteral("Label1"), QStringLiteral("Processando..."));
    QFont f = Ui::WindowsFont(QStringLiteral("Tahoma"), 21);
    f.setBold(true);
    Label1->setFont(f);
    Ui::SetTextColor(Label1, Qt::white);
    coluna->addWidget(Label1, 0, Qt::AlignHCenter);

    const QString gif = QDir::current().filePath(QStringLiteral("loading.gif"));
    if (QFileInfo::exists(gif)) {
        // A picture that does not load leaves the control empty.
        if (!QImageReader(gif).read().isNull()) {
            // The window owns the movie as its child, because QLabel does not take ownership of a
            // movie set on it.
            Animacao = new QMovie(gif, QByteArray(), this);
            ACBrGIF1->setMovie(Animacao);
        }
    }
    // Only a window without a parent is placed here; with one, showEvent sets the geometry.
    if (parentWidget() == nullptr)
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
}

void TFormProcessamento::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A top-level window is placed in screen coordinates, hence the mapping of the parent's
    // corner. It is taken anew at each show, so a parent moved or resized meanwhile is covered
    // again.
    if (QWidget *p = parentWidget())
        setGeometry(QRect(p->mapToGlobal(QPoint(0, 0)), p->size()));
    if (Animacao)
        Animacao->start();
}

void TFormProcessamento::closeEvent(QCloseEvent *e)
{
    if (Animacao)
        Animacao->stop();
    QWidget::closeEvent(e);
}
