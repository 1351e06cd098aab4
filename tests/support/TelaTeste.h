#pragma once
// A window on another screen than the suite's 1920×1080 one: the test runs its own binary again for
// one test, on an offscreen screen of the size given ("1280x1024") at Qt's scale factor given
// ("1.5"), or on a real X display with a window manager (NasTelasComGerenciador). That test, in the
// child, asks NaTelaDeTeste() and skips elsewhere.
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace TelaTeste {

inline bool NaTelaDeTeste() { return qEnvironmentVariableIsSet("TV_TESTE_TELA") || qEnvironmentVariableIsSet("TV_TESTE_DISPLAY"); }

struct TResultado {
    bool Passou = false;  // ended 0 with its tests (one, or several "A.b:C.d") run and passed, none skipped
    QString Saida;
};

// aTela is a size for the offscreen screen, or ":N", an X display; aPainel the height of a panel
// on that display, which the child checks it leaves out.
inline TResultado Rodar(const QString &aTeste, const QString &aTela, const QString &aEscala, int aPainel = 0)
{
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs this one test and writes no report of the parent's.
    for (const char *v : {"GTEST_FILTER", "GTEST_OUTPUT", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(v));
    env.insert(aTela.startsWith(QLatin1Char(':')) ? QStringLiteral("TV_TESTE_DISPLAY") : QStringLiteral("TV_TESTE_TELA"), aTela);
    env.insert(QStringLiteral("TV_TESTE_ESCALA"), aEscala);
    if (aPainel > 0) env.insert(QStringLiteral("TV_TESTE_PAINEL"), QString::number(aPainel));
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    // Ends with the test, also when the test is killed.
    filho.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + aTeste});
    TResultado r;
    if (!filho.waitForStarted() || !filho.waitForFinished(300000)) {
        filho.kill();
        filho.waitForFinished();
        r.Saida = QStringLiteral("the child did not end: ") + QString::fromLocal8Bit(filho.readAll());
        return r;
    }
    r.Saida = QString::fromLocal8Bit(filho.readAll());
    r.Passou = filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == 0 &&
               r.Saida.contains(QStringLiteral("[  PASSED  ] %1 test").arg(aTeste.count(QLatin1Char(':')) + 1)) &&
               !r.Saida.contains(QStringLiteral("[  SKIPPED ]"));
    return r;
}

// The rectangle of a widget on the screen, in the screen's coordinates.
inline QRect NaTela(const QWidget &w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// The window's own picture shows the control at its place: a point inside the control, a few pixels
// in from its left edge at half its height, has the colour the control draws there by itself.
inline bool Desenhado(QWidget &janela, QWidget &controle)
{
    const QImage tudo = janela.grab().toImage();
    const QImage so = controle.grab().toImage();
    const qreal dpr = tudo.devicePixelRatio();
    const QPoint dentro(6, controle.height() / 2);
    const QPoint naJanela = controle.mapTo(&janela, dentro);
    const QColor a = tudo.pixelColor(qRound(naJanela.x() * dpr), qRound(naJanela.y() * dpr));
    const QColor b = so.pixelColor(qRound(dentro.x() * dpr), qRound(dentro.y() * dpr));
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

}  // namespace TelaTeste
