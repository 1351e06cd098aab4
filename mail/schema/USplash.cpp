/*
 * Keeps one frameless window with a picture above a status strip. CriaSplash builds it on first
 * use and has FormCreate load the opening picture; FSplash then hands out the same instance. Later
 * calls swap the picture through MostraImagemBanco or change the text through DefineStatus. Both
 * picture paths go through Carrega, which leaves the current picture alone when the file cannot be
 * loaded.
 */
#include "USplash.h"
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// QPointer turns null by itself if the widget is destroyed, so FSplash never returns a dangling
// pointer and CriaSplash would build a new window.
QPointer<TFSplash> &Global() {
    static QPointer<TFSplash> s;
    return s;
}
}  // namespace

TFSplash::TFSplash(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FSplash"));
    setWindowTitle(QStringLiteral("FSplash"));
    setFixedSize(584, 434);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    StatusBar1 = new Ui::TLinhaStatus(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(31);
    StatusBar1->setTextFormat(Qt::PlainText);  // a failure's text comes from the server
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(16);
    StatusBar1->setFont(f);
    StatusBar1->setForegroundRole(QPalette::ButtonText);
    StatusBar1->setBackgroundRole(QPalette::Button);
    StatusBar1->setAutoFillBackground(true);
    StatusBar1->setContentsMargins(4, 0, 4, 0);
    l->addWidget(Image1, 1);
    l->addWidget(StatusBar1);
    if (auto *s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

bool TFSplash::Carrega(const QString &arquivo, bool proporcional) {
    if (!QFileInfo(arquivo).isFile()) return false;
    QPixmap p(arquivo);
    if (p.isNull()) return false;
    // The picture gets what the strip leaves: 434 - 31 = 403, so 584 x 403. Both heights are fixed
    // in the constructor, so this holds before the first layout.
    const QSize area(width(), height() - StatusBar1->height());
    Image1->setPixmap(p.scaled(area, proporcional ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return true;
}

void TFSplash::FormCreate(const QString &pasta) {
    const QString base = pasta.isEmpty() ? QString() : pasta + QLatin1Char('/');
    if (!Carrega(base + QStringLiteral("imgSplash.png"), true)) Carrega(base + QStringLiteral("LOGOEMP.BMP"), false);
}

void TFSplash::MostraImagemBanco(const QString &pasta) {
    const QString base = pasta.isEmpty() ? QString() : pasta + QLatin1Char('/');
    Carrega(base + QStringLiteral("ImgSplashBD.jpg"), true);
    // Lets the new picture paint while the caller keeps the thread busy; other pending events are
    // handled inside this call too.
    QCoreApplication::processEvents();
}

void TFSplash::DefineStatus(const QString &texto) { StatusBar1->Define(texto); }

QString TFSplash::Status() const { return StatusBar1->Texto(); }

TFSplash *FSplash() { return Global().data(); }

TFSplash &CriaSplash(const QString &pasta) {
    if (!Global()) {
        Global() = new TFSplash;
        // Closing only hides the window, so references returned earlier stay valid.
        Global()->setAttribute(Qt::WA_DeleteOnClose, false);
        Global()->FormCreate(pasta);
    }
    return *Global();
}
