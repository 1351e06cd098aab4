/*
 * Triggers a widget's tooltip without a real pointer, reads its text, and detects through inotify
 * whether a file was touched meanwhile. A watch has to exist before the hint is shown, since
 * earlier accesses are not reported.
 */
#include "Dicas.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <sys/inotify.h>
#include <unistd.h>

namespace TestUi {

QLabel *MostrarDica(QWidget &w)
{
    const QPoint meio = w.rect().center();
    QHelpEvent e(QEvent::ToolTip, meio, w.mapToGlobal(meio));
    QApplication::sendEvent(&w, &e);
    QApplication::processEvents();
    // QToolTip gives no access to its label, so it is found by the object name Qt sets.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("qtooltip_label") && t->isVisible()) return qobject_cast<QLabel *>(t);
    return nullptr;
}

void EsconderDica()
{
    QToolTip::hideText();
    QApplication::processEvents();
}

QString TextoLido(const QLabel &dica)
{
    const bool html = dica.textFormat() == Qt::RichText || (dica.textFormat() == Qt::AutoText && Qt::mightBeRichText(dica.text()));
    if (!html) return dica.text();
    // Parsed, not laid out: a picture's file is not read here.
    QTextDocument d;
    d.setHtml(dica.text());
    return d.toPlainText();
}

TArquivoVigiado::TArquivoVigiado(const QString &aCaminho) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // On failure FWatch stays -1 and Valido() is false.
    if (FFd >= 0) FWatch = inotify_add_watch(FFd, aCaminho.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
}

TArquivoVigiado::~TArquivoVigiado()
{
    if (FFd >= 0) ::close(FFd);
}

bool TArquivoVigiado::Aberto()
{
    alignas(inotify_event) char buffer[4096];
    while (FFd >= 0 && ::read(FFd, buffer, sizeof buffer) > 0) FAberto = true;
    return FAberto;
}

}  // namespace TestUi
