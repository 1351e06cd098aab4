#include "Ui.Application.h"

#include <QCoreApplication>
#include <atomic>

namespace Ui {
namespace {
std::atomic<bool> terminado{false};
}

void Terminate()
{
    terminado = true;
    QCoreApplication::quit();
}

bool Terminated() { return terminado; }

void ResetTerminated() { terminado = false; }

}  // namespace Ui
