#pragma once
// Message boxes behind one replaceable service: forms and controls ask it, the programs use the Qt
// dialogs, tests put a scripted service in place so that no modal box ever opens inside a test.
#include <QString>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

namespace Ui {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
// A set of buttons: ORed Btn() values.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons Btn(TMsgDlgBtn b) { return 1u << static_cast<unsigned>(b); }
constexpr TMsgDlgButtons mbYesNo = Btn(mbYes) | Btn(mbNo);
constexpr TMsgDlgButtons mbYesNoCancel = Btn(mbYes) | Btn(mbNo) | Btn(mbCancel);
constexpr TMsgDlgButtons mbOKCancel = Btn(mbOK) | Btn(mbCancel);
constexpr TMsgDlgButtons mbRetryCancel = Btn(mbRetry) | Btn(mbCancel);
constexpr TMsgDlgButtons mbAbortRetryIgnore = Btn(mbAbort) | Btn(mbRetry) | Btn(mbIgnore);

// The answer: which button closed the box.
enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrClose = 8, mrHelp = 9, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};
TModalResult ResultOf(TMsgDlgBtn b);

struct TMessage {
    TMsgDlgType Type = mtInformation;
    QString Caption;  // empty: the type's caption, or the program's name for mtCustom
    QString Text;
    TMsgDlgButtons Buttons = Btn(mbOK);
    TMsgDlgBtn Default = mbOK;
};

class IMessageService {
public:
    virtual ~IMessageService() = default;
    // Shows the message and returns the user's answer.
    virtual TModalResult Show(const TMessage &message) = 0;
};

// The service in use (the Qt dialogs unless replaced).
IMessageService &Messages();
// Puts a service in place (null restores the Qt one) and returns the one it replaced.
std::shared_ptr<IMessageService> SetMessageService(std::shared_ptr<IMessageService> service);

// Replaces the service for a scope.
class TScopedMessageService {
public:
    explicit TScopedMessageService(std::shared_ptr<IMessageService> service)
        : FPrevious(SetMessageService(std::move(service))) {}
    ~TScopedMessageService() { SetMessageService(FPrevious); }
    TScopedMessageService(const TScopedMessageService &) = delete;
    TScopedMessageService &operator=(const TScopedMessageService &) = delete;

private:
    std::shared_ptr<IMessageService> FPrevious;
};

// The VCL habits on top of the service.
void ShowMessage(const QString &text);
TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons);
// A warning box with its own caption and an OK button.
void Warning(const QString &caption, const QString &text);
// An error the user has to read, as an unhandled failure of an event shows it.
void ShowException(const QString &message);
// The message of a caught failure (Exception, std::exception or anything else).
QString ExceptionMessage(const std::exception_ptr &e);
// Shows the failure once control is back in the event loop: for event handlers, which must
// neither let it pass nor open a modal box in the middle of a focus change.
void ShowExceptionLater(const QString &message);

// Runs f; a failure is shown later instead of leaving the event handler.
template <class F>
void Guarded(F &&f)
{
    try {
        f();
    } catch (...) {
        ShowExceptionLater(ExceptionMessage(std::current_exception()));
    }
}

// Once `silenced` holds (the program is ending), the boxes of the Qt service open no more and
// answer mrCancel, as a box closed without a click does: a box would hold an end that the user or
// the desktop asked for. Null: none, the default.
void SilenceMessagesWhen(bool (*silenced)());

// What the Qt service's boxes spent on fitting their texts to the screen since the count was last
// reset, for tests and measures: how many times a box had its text laid out (by Qt or by itself) and
// the most characters one of those layouts held. On the interface's thread only.
struct TTrabalhoCaixas {
    int Layouts = 0;
    qsizetype MaisCaracteres = 0;
};
TTrabalhoCaixas TrabalhoCaixas();
void ZerarTrabalhoCaixas();

// QMessageBox with the captions and button texts of a Portuguese desktop.
class TQtMessageService : public IMessageService {
public:
    TModalResult Show(const TMessage &message) override;
};

// For tests: records every message and answers from a queue; with the queue empty it answers the
// default button. Never opens a window.
class TScriptedMessageService : public IMessageService {
public:
    TModalResult Show(const TMessage &message) override;
    // Queues the answer to the next message.
    TScriptedMessageService &Answer(TModalResult answer);
    const std::vector<TMessage> &Shown() const { return FShown; }
    int Count() const { return static_cast<int>(FShown.size()); }
    QString LastText() const { return FShown.empty() ? QString() : FShown.back().Text; }
    void Clear() { FShown.clear(); FAnswers.clear(); }

private:
    std::vector<TMessage> FShown;
    std::deque<TModalResult> FAnswers;
};

// The caption a message box of that type shows.
QString CaptionOf(TMsgDlgType type);

}  // namespace Ui
