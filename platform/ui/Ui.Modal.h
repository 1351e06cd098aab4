#pragma once
// Every modal window opens through ShowModal, so that a test can drive the window itself instead of
// a person: with a runner in place the window is shown without a modal loop and handed to the runner,
// which must close it; a window the runner leaves open is closed and raises.
#include <QDialog>
#include <functional>

namespace Ui {

using TModalRunner = std::function<void(QDialog &)>;

// Shows the dialog modally (or through the runner in place) and returns its result.
int ShowModal(QDialog &dialog);
// As above with a runner for this call only (in place of the global one).
int ShowModal(QDialog &dialog, const TModalRunner &runner);

// Puts a runner in place (empty: the real modal loop again) and returns the one it replaced.
TModalRunner SetModalRunner(TModalRunner runner);

class TScopedModalRunner {
public:
    explicit TScopedModalRunner(TModalRunner runner) : FPrevious(SetModalRunner(std::move(runner))) {}
    ~TScopedModalRunner() { SetModalRunner(std::move(FPrevious)); }
    TScopedModalRunner(const TScopedModalRunner &) = delete;
    TScopedModalRunner &operator=(const TScopedModalRunner &) = delete;

private:
    TModalRunner FPrevious;
};

}  // namespace Ui
