// A user for the real program in tests, loaded into it by Qt as a generic plugin
// (QT_QPA_GENERIC_PLUGINS=condutor, the plugin's folder in QT_PLUGIN_PATH): it signs in with the
// e-mail and password of TV_CONDUTOR_EMAIL and TV_CONDUTOR_SENHA and accepts the terms of use,
// typing and clicking in the windows as they show, found by their names.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class TCondutor : public QObject {
public:
    TCondutor()
    {
        FRelogio.callOnTimeout(this, [this] { Olhar(); });
        FRelogio.start(100);
    }

private:
    template <typename T>
    static T *Visivel(QWidget &janela, const char *nome)
    {
        T *w = janela.findChild<T *>(QString::fromLatin1(nome));
        return w && w->isVisible() && w->isEnabled() ? w : nullptr;
    }

    void Olhar()
    {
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

    QTimer FRelogio;
    bool FEntrou = false;
};

}  // namespace

class TCondutorPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "condutor.json")
public:
    QObject *create(const QString &, const QString &) override { return new TCondutor; }
};

#include "Condutor.moc"
