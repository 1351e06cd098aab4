#pragma once
// One running instance of the program per user: the first start takes the lock and listens at once;
// a later start hands its command-line parameters to it, asks it to come to the front and ends. The
// first answers as soon as it holds the parameters and shows them once its main window exists, so a
// later start never waits on a message box (the first's own parameters' included), nor on a window
// busy with the backend. A held lock means a live program: a later start never runs beside it,
// answered or not.
#include "Os.InstanceChannel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;

using TSingleInstParamHandler = std::function<void(const QString &Param)>;

class TSingleInst : public QObject {
    Q_OBJECT
public:
    // Request kinds on the channel.
    static constexpr quint32 KindCopyData = 1;
    static constexpr quint32 KindRestore = 2;
    // Parameters handed over and not shown yet (the window is yet to come, or a box is up): at most
    // so many, and so many bytes in all; a later start beyond them is refused.
    static constexpr qsizetype MaxPendingParams = 16;
    static constexpr qsizetype MaxPendingBytes = Os::TInstanceChannel::MaxDados;

    TSingleInst();
    ~TSingleInst() override;

    virtual QString MainWindowClassName() const { return QStringLiteral("SingleInst.MainWdw"); }
    virtual quint32 CopyDataIdentifier() const { return 0; }

    // True when this process may start: it holds the lock, and listens (or no lock can be made
    // here). Parameters 1 to n of the command line, or the ones given.
    bool CanStartApp();
    bool CanStartApp(const QStringList &params);
    // The main window takes part when it is created: what later starts handed over until then is
    // shown from then on, in the order it came.
    void CreateParams(QWidget *mainWindow);
    // The process is ending: stops listening, and a later start waits for Release (EndWaitMs at
    // most) instead of finding nobody and opening what this one has not closed yet; one whose
    // request comes as the end begins is told it was not taken, and waits as well. Any thread, as
    // soon as the end is known, while the interface thread may still be busy; once is enough.
    void Closing();
    // Closing for a thread that may outlive this object (the signal's): it holds only what it needs.
    std::function<void()> ClosingCall() const;
    // Stops listening and releases the lock (the process has let go of everything).
    void Release();
    // This process is the one found by later starts.
    bool HoldsLock() const { return FFim->Channel && FFim->Channel->TemTrava(); }
    // The name of the lock's and the socket's files in Folder: short and fixed, since the folder is
    // the user's own, so that a long folder still leaves the socket's path within its limit.
    QString ChannelName() const;

    TSingleInstParamHandler OnProcessParam;

    // The lock's folder (empty: the user's own run folder, Os::PastaExecucao) and the waits of a later start.
    QString Folder;
    int ListenerWaitMs = 3000;
    int AnswerWaitMs = 5000;
    int EndWaitMs = 10000;
    // A later start that waits longer than this says so until it is done.
    int NoticeAfterMs = 1000;

    // Shown by a later start that gave up waiting for one still ending; it then ends.
    static const QString TextoAindaEncerrando;
    // Shown by a later start that the running one did not answer; it then ends.
    static const QString TextoJaAberto;
    // Shown while a later start waits for the running one to end, or to listen.
    static const QString TextoAguardandoFim;
    static const QString TextoAguardandoInicio;

    // "param1" 0 "param2" 0 ... 0, in UTF-8.
    static QByteArray BuildBuffer(const QStringList &params);

protected:
    bool ActivateRunningInstance(const QStringList &params);
    bool HandOverParams(const QStringList &params);
    quint32 ReceiveParams(const Os::TInstanceRequest &request);
    virtual void RestoreMainWindow(const QByteArray &activationToken);
    // A small window with the text, on the interface thread only; CloseWaitNotice takes it away.
    virtual void ShowWaitNotice(const QString &text);
    void CloseWaitNotice();

private:
    // The channel and the end, shared with a Closing call that may outlive this object.
    struct TFim {
        // Closing may come from another thread than the listening's start and the release.
        std::mutex M;
        std::atomic<bool> Closing{false};
        std::unique_ptr<Os::TInstanceChannel> Channel;
        void Fechar();
    };

    quint32 Receive(const Os::TInstanceRequest &request);
    Os::TInstanceChannel &Channel();
    void Listen();
    // Shows what waits, on the interface thread, unless the program is ending by then. With FReceived held.
    void Deliver();
    void Restore(const QByteArray &activationToken);

    std::shared_ptr<TFim> FFim = std::make_shared<TFim>();
    // What arrived and is not shown yet, from the listening thread.
    std::mutex FReceived;
    bool FWindow = false;
    bool FDelivering = false;  // a Deliver is on its way or showing
    QStringList FPendingParams;
    qsizetype FPendingBytes = 0;
    std::optional<QByteArray> FPendingRestore;
    QPointer<QWidget> FMainWindow;
    std::unique_ptr<QLabel> FNotice;
};

using TSingleInstClass = std::function<std::unique_ptr<TSingleInst>()>;

// The process-wide object, made on first use from the registered class (TSingleInst when none).
TSingleInst &ActiveSingleInst();
void SetSingleInstClass(TSingleInstClass aClass);
