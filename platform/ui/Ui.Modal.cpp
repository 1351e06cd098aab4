/*
 * Runs a dialog to its result, in Qt's modal loop or through a runner, by default one process-wide
 * slot.
 */
#include "Ui.Modal.h"

#include "Rtl.Exception.h"

namespace Ui {
namespace {

TModalRunner &GlobalRunner()
{
    static TModalRunner r;
    return r;
}

QString NameOf(const QDialog &dialog)
{
    const QString name = dialog.objectName();
    return name.isEmpty() ? QString::fromLatin1(dialog.metaObject()->className()) : name;
}

}  // namespace

int ShowModal(QDialog &dialog)
{
    return ShowModal(dialog, GlobalRunner());
}

int ShowModal(QDialog &dialog, const TModalRunner &runner)
{
    if (!runner) return dialog.exec();
    // show() keeps an earlier result, which a reused dialog would return if the runner merely hid
    // it.
    dialog.setResult(0);
    dialog.show();
    runner(dialog);
    if (dialog.isVisible()) {
        dialog.done(0);
        throw Exception(QStringLiteral("Janela sem resposta do roteiro: ") + NameOf(dialog));
    }
    return dialog.result();
}

TModalRunner SetModalRunner(TModalRunner runner)
{
    TModalRunner previous = std::move(GlobalRunner());
    // Assigned even when empty, since a moved-from std::function is left unspecified.
    GlobalRunner() = std::move(runner);
    return previous;
}

}  // namespace Ui
