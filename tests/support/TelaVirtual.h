#pragma once
// A virtual X display of the test's own (Xvfb), for a real program whose windows must reach a window
// system: the captions it gives them are read back as that system holds them.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace TestUi {

class TTelaVirtual {
public:
    // Starts Xvfb on a free number (under the same locks as the scripts' displays), of the size given
    // ("1366x768"), and waits until a client gets through; with `aGerenciador`, then openbox on it and
    // waits until it manages the screen. Valida() tells whether all that came. Both end with the
    // object, and with the test's process where that ends first.
    // With `aMolduraGrossa`, openbox frames each window in a theme of thick borders and a tall title
    // bar, larger than any program's guess of a frame.
    explicit TTelaVirtual(const QString &aTamanho = QStringLiteral("1280x1024"), bool aGerenciador = false, bool aMolduraGrossa = false);
    ~TTelaVirtual();
    TTelaVirtual(const TTelaVirtual &) = delete;
    TTelaVirtual &operator=(const TTelaVirtual &) = delete;
    bool Valida() const { return !FDisplay.isEmpty(); }
    // ":N", for DISPLAY.
    const QString &Display() const { return FDisplay; }
    // What a program needs to run on this display: DISPLAY, and a session bus that is plainly not
    // there. Without any, the toolkit's accessibility asks D-Bus to start one, which forks the
    // program under its running threads; the sanitized build's child was seen hanging there, and
    // the program with it, before its first window.
    void NoAmbiente(QProcessEnvironment &ambiente) const;
    // The names of the visible top-level windows, as the window system holds them.
    QStringList NomesDasJanelas() const;

private:
    bool Gerenciar(bool aMolduraGrossa);
    void Parar();
    QProcess FXvfb, FGerenciador;
    QString FDisplay;
    int FTrava = -1;
};

// xdotool's command on the display the test runs on, the program handling its events meanwhile (a
// press reaches the button as it comes); true when it ran.
bool Xdotool(const QStringList &aArgs);

}  // namespace TestUi
