#include "Ui.Application.h"

#include "Ui.AjusteTela.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QStandardPaths>
#include <QTranslator>
#include <QTimer>
#include <QWindow>
#include <atomic>

namespace Ui {
namespace {
std::atomic<bool> terminado{false};

QString &Titulo()
{
    static QString t;
    return t;
}

bool EhEnter(const QKeyEvent &k)
{
    return (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter) &&
           (k.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Qt's push button takes Enter only as a dialog's auto-default one, which no button is here. A key
// the button leaves unused goes on to its parent: the filter of the application sees it there and
// presses the button. So the button's own handlers, and any filter that took the key at the button,
// come first; a window's keyPressEvent never sees Enter from a focused button.
class TEnterNoBotao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A dialog makes a push button its default only when told to: Qt would take the first one
        // for an Enter pressed anywhere in it. Its shown event comes before Qt picks.
        if (e->type() == QEvent::Show) {
            if (auto *d = qobject_cast<QDialog *>(o))
                for (QPushButton *b : d->findChildren<QPushButton *>())
                    if (!b->isDefault()) b->setAutoDefault(false);
            // Before the window reaches the screen: one larger than its screen is fitted to it.
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow()) {
                AjustarATela(*static_cast<QWidget *>(o));
                // And again whenever its screen changes under it.
                AcompanharTela(*static_cast<QWidget *>(o));
            }
            return false;
        }
        if (e->type() != QEvent::KeyPress || !o->isWidgetType() || !EhEnter(*static_cast<QKeyEvent *>(e)))
            return false;
        if (auto *botao = qobject_cast<QPushButton *>(o)) {
            FBotao = botao;
            FEvento = e;
            return false;
        }
        const bool doBotao = FBotao && FEvento == e && FBotao->parentWidget() == o;
        QPointer<QPushButton> botao = FBotao;
        FBotao = nullptr;
        FEvento = nullptr;
        if (!doBotao || !botao->isEnabled() || !botao->isVisible())
            return false;
        botao->click();
        return true;
    }

private:
    QPointer<QPushButton> FBotao;
    const QEvent *FEvento = nullptr;
};

// Qt's Brazilian catalogue has no entry for the texts of the file icon provider, which names the
// kind of an entry in the type column of the file dialogs.
class TTraducaoTiposArquivo : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    // Also asked from the file dialog's gathering thread: reads nothing but its arguments.
    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0) return {};
        if (qstrcmp(texto, "Folder") == 0) return QStringLiteral("Pasta");
        if (qstrcmp(texto, "Drive") == 0) return QStringLiteral("Unidade");
        return {};
    }
};

// Loaded by name: the machine's locale (C under CI) must not pick English.
void TraduzirQt()
{
    QCoreApplication::installTranslator(new TTraducaoTiposArquivo(qApp));
    auto *traducao = new QTranslator(qApp);
    if (traducao->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traducao);
    else
        delete traducao;
}

// Some platforms (offscreen, a bare X server) search no system folder for themes.
void TemaDeIcones()
{
    QStringList pastas = QIcon::themeSearchPaths();
    for (const QString &dados : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (const QString p = dados + QStringLiteral("/icons"); !pastas.contains(p)) pastas << p;
    QIcon::setThemeSearchPaths(pastas);
    QIcon::setThemeName(QString::fromLatin1(TemaIcones));
}
// Watches the window's Show, then its native window's first exposure: the window is painted while
// that exposure is handled, so the action is posted behind it. A window shown minimised gets no
// exposure until it is restored, and one shown on another workspace none until the user goes
// there: neither holds the action, which then comes once the showing is over.
class TPrimeiraPintura : public QObject {
public:
    TPrimeiraPintura(QWidget *janela, std::function<void()> acao) : QObject(janela), FJanela(janela), FAcao(std::move(acao))
    {
        FSemPintura.setSingleShot(true);
        FSemPintura.setInterval(EsperaPrimeiraPintura());
        connect(&FSemPintura, &QTimer::timeout, this, [this] {
            if (FJanela->isVisible()) Executar();
        });
        janela->installEventFilter(this);
        if (janela->isVisible()) Mostrada();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == FJanela && e->type() == QEvent::Show) {
            Mostrada();
        } else if (o == FJanela && e->type() == QEvent::WindowStateChange && FJanela->isVisible() && FJanela->isMinimized()) {
            Executar();
        } else if (o == FObservada && e->type() == QEvent::Expose && FObservada->isExposed()) {
            Executar();
        }
        return false;
    }

private:
    void Mostrada()
    {
        Observar();
        if (FJanela->isMinimized()) Executar();
        else if (!FSemPintura.isActive()) FSemPintura.start();
    }
    void Observar()
    {
        QWindow *w = FJanela->windowHandle();
        if (!w || w == FObservada) return;
        if (FObservada) FObservada->removeEventFilter(this);
        FObservada = w;
        w->installEventFilter(this);
    }
    void Executar()
    {
        if (!FAcao) return;
        FSemPintura.stop();
        FJanela->removeEventFilter(this);
        if (FObservada) FObservada->removeEventFilter(this);
        QTimer::singleShot(0, FJanela, std::move(FAcao));
        FAcao = nullptr;
        deleteLater();
    }

    QWidget *FJanela;
    QPointer<QWindow> FObservada;
    std::function<void()> FAcao;
    QTimer FSemPintura;
};

}  // namespace

namespace {
std::atomic<int> esperaPrimeiraPintura{EsperaPrimeiraPinturaMs};
}  // namespace

int EsperaPrimeiraPintura() { return esperaPrimeiraPintura; }

int DefinirEsperaPrimeiraPintura(int ms) { return esperaPrimeiraPintura.exchange(ms); }

void AposPrimeiraPintura(QWidget *janela, std::function<void()> acao)
{
    new TPrimeiraPintura(janela, std::move(acao));
}

void PrepareApplication()
{
    static QPointer<TEnterNoBotao> filtro;
    if (filtro) return;
    filtro = new TEnterNoBotao(qApp);
    qApp->installEventFilter(filtro);
    TraduzirQt();
    TemaDeIcones();
}

void Terminate()
{
    terminado = true;
    // The windows are asked to close first; one that refuses (a wait still counting down) cancels
    // Qt's quit, and the program must end all the same: every loop that runs is told to return.
    QCoreApplication::quit();
    QThread *fio = QThread::currentThread();
    if (qApp && fio == qApp->thread() && fio->loopLevel() > 0) QCoreApplication::exit(0);
}

bool Terminated() { return terminado; }

void ResetTerminated() { terminado = false; }

void SetApplicationTitle(const QString &title) { Titulo() = title; }

QString ApplicationTitle() { return Titulo().isEmpty() ? QApplication::applicationDisplayName() : Titulo(); }

}  // namespace Ui
