// A user for the real program in tests, loaded into it by Qt as a generic plugin
// (QT_QPA_GENERIC_PLUGINS=condutor, the plugin's folder in QT_PLUGIN_PATH): it signs in with the
// e-mail and password of TV_CONDUTOR_EMAIL and TV_CONDUTOR_SENHA and accepts the terms of use,
// typing and clicking in the windows as they show, found by their names. With TV_CONDUTOR_AVISOS it
// writes the text of each message box to that file (each followed by a line "--") and closes the box
// with its default button; once the file named by TV_CONDUTOR_SAIR exists, it leaves the program by
// "Sair", sending the download's window to the background first. With TV_CONDUTOR_FIM_VISTO, the main
// window's end writes that file and is held there (a minute at most) until TV_CONDUTOR_FIM_SOLTO exists;
// the hold is armed the moment the main window exists, and then TV_CONDUTOR_FIM_ARMADO is written.
// With TV_CONDUTOR_PRESO, the interface thread is held (a minute at most) until TV_CONDUTOR_SOLTO
// exists, that file written once it is: where TV_CONDUTOR_PRENDER says, "login" as soon as the login
// window shows, "ultima-janela" once the last window has closed, "verificacao" at the local file's
// check once its window shows the first step ("Verificando ..."; its line then takes events at every
// text, so that the first step is where it is held).
// With TV_CONDUTOR_CAIXAS_SOLTAS too, a box is closed only once that file exists, and where the file
// holds a number, only so many boxes in all.
// With TV_CONDUTOR_SEGUNDO_PLANO, the download's window is sent to the background ("Continuar
// atualização em segundo plano") as soon as it shows, and then that file is written.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "Ui.LinhaStatus.h"

namespace {

class TCondutor : public QObject {
public:
    TCondutor()
    {
        FRelogio.callOnTimeout(this, [this] { Olhar(); });
        FRelogio.start(100);
        // Each box written as it shows, so that one closed at once by the program is written too; the
        // end's hold armed on the main window's first event, before anything can end the program.
        if (!qEnvironmentVariableIsEmpty("TV_CONDUTOR_AVISOS") || !qEnvironmentVariableIsEmpty("TV_CONDUTOR_FIM_VISTO") ||
            FPrenderNaVerificacao)
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!FSegurando && o->isWidgetType() && o->objectName() == QLatin1String("F_MENU") &&
            static_cast<QWidget *>(o)->isWindow())
            SegurarFim(*static_cast<QWidget *>(o));
        PrenderNaVerificacao(o, e);
        if (e->type() == QEvent::Show && !qEnvironmentVariableIsEmpty("TV_CONDUTOR_AVISOS"))
            if (auto *caixa = qobject_cast<QMessageBox *>(o)) {
                QFile avisos(qEnvironmentVariable("TV_CONDUTOR_AVISOS"));
                if (avisos.open(QIODevice::Append)) avisos.write(caixa->text().toUtf8() + "\n--\n");
            }
        return QObject::eventFilter(o, e);
    }

private:
    template <typename T>
    static T *Visivel(QWidget &janela, const char *nome)
    {
        T *w = janela.findChild<T *>(QString::fromLatin1(nome));
        return w && w->isVisible() && w->isEnabled() ? w : nullptr;
    }

    // The moment the program's end reaches its main window, held for the test to look at.
    void SegurarFim(QWidget &janela)
    {
        if (qEnvironmentVariableIsEmpty("TV_CONDUTOR_FIM_VISTO")) return;
        FSegurando = true;
        QObject::connect(&janela, &QObject::destroyed, [] {
            QFile visto(qEnvironmentVariable("TV_CONDUTOR_FIM_VISTO"));
            if (visto.open(QIODevice::WriteOnly)) visto.close();
            const QDeadlineTimer limite(60000);
            while (!QFile::exists(qEnvironmentVariable("TV_CONDUTOR_FIM_SOLTO")) && !limite.hasExpired())
                QThread::msleep(10);
        });
        QFile armado(qEnvironmentVariable("TV_CONDUTOR_FIM_ARMADO"));
        if (!armado.fileName().isEmpty() && armado.open(QIODevice::WriteOnly)) armado.close();
    }

    // The interface thread held, as a call that has not seen the end yet would hold it.
    static void Prender()
    {
        QFile preso(qEnvironmentVariable("TV_CONDUTOR_PRESO"));
        if (preso.open(QIODevice::WriteOnly)) preso.close();
        const QDeadlineTimer limite(60000);
        while (!QFile::exists(qEnvironmentVariable("TV_CONDUTOR_SOLTO")) && !limite.hasExpired()) QThread::msleep(10);
    }

    // The check's window shows as the check begins; every event of it after its line has a step's
    // text comes from the check's own taking of events, within that step.
    void PrenderNaVerificacao(QObject *o, QEvent *e)
    {
        if (FPreso || !FPrenderNaVerificacao || !o->isWidgetType()) return;
        QWidget *janela = static_cast<QWidget *>(o)->window();
        if (janela->objectName() != QLatin1String("FormVerificacaoBanco")) return;
        auto *linha = janela->findChild<QLabel *>(QStringLiteral("StatusBar1"));
        if (!linha) return;
        if (e->type() == QEvent::Show && o == janela) static_cast<Ui::TLinhaStatus *>(linha)->DefinirIntervaloEventos(0);
        if (!static_cast<Ui::TLinhaStatus *>(linha)->Texto().startsWith(QLatin1String("Verificando"))) return;
        FPreso = true;
        Prender();
    }

    void PrenderOndeDito()
    {
        if (FPreso || qEnvironmentVariableIsEmpty("TV_CONDUTOR_PRESO")) return;
        const QString onde = qEnvironmentVariable("TV_CONDUTOR_PRENDER");
        for (QWidget *janela : QApplication::topLevelWidgets()) {
            if (onde == QLatin1String("login") && janela->objectName() == QLatin1String("FormLogin") && janela->isVisible()) {
                FPreso = true;
                Prender();
                return;
            }
            // Once the main window exists: after whatever the program itself does at that moment.
            if (onde == QLatin1String("ultima-janela") && janela->objectName() == QLatin1String("F_MENU")) {
                FPreso = true;
                QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &Prender);
                return;
            }
        }
    }

    void Olhar()
    {
        PrenderOndeDito();
        if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            caixa && caixa->isVisible() && !qEnvironmentVariableIsEmpty("TV_CONDUTOR_AVISOS")) {
            const QString soltas = qEnvironmentVariable("TV_CONDUTOR_CAIXAS_SOLTAS");
            if (!soltas.isEmpty() && !QFile::exists(soltas)) return;
            if (!soltas.isEmpty()) {
                QFile quantas(soltas);
                bool numero = false;
                const int limite = quantas.open(QIODevice::ReadOnly) ? quantas.readAll().trimmed().toInt(&numero) : 0;
                if (numero && caixa != FUltimaCaixa && FCaixasFechadas >= limite) return;
            }
            // Counted once, though clicked at each look until it closes.
            if (caixa != FUltimaCaixa) {
                FUltimaCaixa = caixa;
                ++FCaixasFechadas;
            }
            QAbstractButton *botao = caixa->defaultButton();
            if (!botao && !caixa->buttons().isEmpty()) botao = caixa->buttons().constFirst();
            if (botao) QTimer::singleShot(0, botao, &QAbstractButton::click);
            return;
        }
        if (SegundoPlano()) return;
        if (!qEnvironmentVariableIsEmpty("TV_CONDUTOR_SAIR") && QFile::exists(qEnvironmentVariable("TV_CONDUTOR_SAIR"))) {
            Sair();
            return;
        }
        for (QWidget *janela : QApplication::topLevelWidgets()) {
            // Only the window the user can reach: not one under a message it opened.
            if (!janela->isVisible() || QApplication::activeModalWidget() != janela) continue;
            if (!FEntrou && janela->objectName() == QLatin1String("FormLogin")) {
                auto *email = Visivel<QComboBox>(*janela, "ComboBoxEmail");
                auto *senha = Visivel<QLineEdit>(*janela, "editSenha");
                if (!email || !senha) continue;
                // Typed, so that the window shows its button as it does for a user.
                if (senha->text().isEmpty()) {
                    QTest::keyClicks(email->lineEdit(), qEnvironmentVariable("TV_CONDUTOR_EMAIL"));
                    QTest::keyClicks(senha, qEnvironmentVariable("TV_CONDUTOR_SENHA"));
                    return;
                }
                auto *acessar = Visivel<QPushButton>(*janela, "botaoAcessar");
                if (!acessar) continue;
                FEntrou = true;
                // After this look: the click opens the windows that follow inside its own loop.
                QTimer::singleShot(0, acessar, &QPushButton::click);
                return;
            }
            if (auto *li = Visivel<QCheckBox>(*janela, "CheckBoxTermoUso")) {
                if (!li->isChecked()) li->click();
                if (auto *aceitar = Visivel<QPushButton>(*janela, "BotaoAceitar"))
                    QTimer::singleShot(0, aceitar, &QPushButton::click);
                return;
            }
        }
    }

    // The download's window sent to the background by its button, once, as the user does.
    bool SegundoPlano()
    {
        if (FEmSegundoPlano || qEnvironmentVariableIsEmpty("TV_CONDUTOR_SEGUNDO_PLANO")) return false;
        QWidget *modal = QApplication::activeModalWidget();
        auto *botao = modal ? Visivel<QPushButton>(*modal, "botaoFecharTela") : nullptr;
        if (!botao || botao->text() != QStringLiteral("Continuar atualização em segundo plano")) return false;
        FEmSegundoPlano = true;
        QTimer::singleShot(0, botao, [botao] {
            botao->click();
            QFile feito(qEnvironmentVariable("TV_CONDUTOR_SEGUNDO_PLANO"));
            if (feito.open(QIODevice::WriteOnly)) feito.close();
        });
        return true;
    }

    // The download's window goes to the background, then "Sair" of the main window; once.
    void Sair()
    {
        if (FSaiu) return;
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *fechar = Visivel<QPushButton>(*modal, "botaoFecharTela"))
                QTimer::singleShot(0, fechar, &QPushButton::click);
            return;
        }
        for (QWidget *janela : QApplication::topLevelWidgets()) {
            if (!janela->isVisible()) continue;
            if (auto *sair = Visivel<QToolButton>(*janela, "ImagemFechar")) {
                FSaiu = true;
                QTimer::singleShot(0, sair, &QToolButton::click);
                return;
            }
        }
    }

    QTimer FRelogio;
    QPointer<QMessageBox> FUltimaCaixa;
    int FCaixasFechadas = 0;
    bool FEntrou = false;
    bool FSaiu = false;
    bool FEmSegundoPlano = false;
    bool FSegurando = false;
    bool FPreso = false;
    const bool FPrenderNaVerificacao = qEnvironmentVariable("TV_CONDUTOR_PRENDER") == QLatin1String("verificacao") &&
                                       !qEnvironmentVariableIsEmpty("TV_CONDUTOR_PRESO");
};

}  // namespace

class TCondutorPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "condutor.json")
public:
    QObject *create(const QString &, const QString &) override { return new TCondutor; }
};

#include "Condutor.moc"
