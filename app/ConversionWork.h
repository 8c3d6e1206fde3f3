#pragma once
// One conversion at a time, off the window's thread. The caller waits for it in an event loop of
// its own, so the window repaints, timers fire and the progress dialog takes its clicks, yet the
// caller goes on only once the work has ended, as if it had done the work itself. Meanwhile the
// window takes no input; after half a second the progress dialog comes up.

#include "app/ProgressPlan.h"
#include "engine/io/FileIo.h"
#include "engine/io/Progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace karvo {

class ProgressDialog;

class ConversionWork : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Finished,  // the task returned
        Cancelled, // it ended with Cancelled after a stop was asked
        Failed,    // it threw something else: Failure() holds it
    };

    // The task: the engine's call, given the progress callback to pass on.
    using Task = std::function<void(const ProgressFn& progress)>;

    // `window`: made inert while the work runs, and the owner of the progress dialog.
    explicit ConversionWork(QWidget* window);
    ~ConversionWork() override;
    ConversionWork(const ConversionWork&) = delete;
    ConversionWork& operator=(const ConversionWork&) = delete;

    // Runs `task` on a worker thread and returns when that has ended (the thread joined).
    // `inputName` (as FileNameText.h holds names) and `plan` are what the progress dialog shows.
    Outcome Run(const Task& task, const std::u16string& inputName = {}, const ProgressPlan& plan = {});
    std::exception_ptr Failure() const { return failure_; }
    // What the saves of the last work told on the way (SetSaveNotices), in order, however it ended.
    const std::vector<SaveNotice>& Notices() const { return notices_; }

    bool IsRunning() const { return running_; }
    // Whether the last work ended with no window of the program active (another program in front,
    // the window minimised): nobody saw it end.
    bool EndedUnseen() const { return endedUnseen_; }
    // Asks the running task to stop at its next progress report, or at once where it waits for
    // input; nothing when none runs.
    void RequestCancel();

    // Asks a yes/no question while the work runs, over the progress dialog when that is up; the
    // dialog does not come up over the question meanwhile. True for はい.
    bool Ask(const QString& text);
    bool Asking() const { return asking_; }

    // The dialog of the running work (also before it is shown); nullptr when none runs.
    ProgressDialog* Dialog() const { return dialog_.get(); }

    // How long work may take before the dialog shows.
    static constexpr int kDialogDelayMs = 500;

    // Called on the worker thread with every report, before a stop request is looked at: lets
    // tests hold the work at a chosen point. Empty for none.
    using ProgressObserver = std::function<void(std::string_view phase, int percent)>;
    static void SetProgressObserver(ProgressObserver observer);

signals:
    // The progress dialog was asked to close (its close button, the window manager): what
    // closing the window means then is the window's to say.
    void CloseRequested();

private:
    void Stop();
    void RefreshDialog();
    void RevealDialog();

    QWidget* window_;
    bool running_ = false;
    bool asking_ = false;
    bool revealDue_ = false; // the dialog's time came while a question was open
    bool endedUnseen_ = false;
    QElapsedTimer clock_; // since the work began
    std::atomic<bool> cancel_ {false};
    std::exception_ptr failure_;
    std::unique_ptr<ProgressDialog> dialog_;
    std::vector<SaveNotice> notices_; // told on the worker, read once it has ended

    // The latest report, handed from the worker to the window's thread.
    std::mutex reportMutex_;
    std::string phase_;
    int percent_ = 0;
    bool reported_ = false;
};

} // namespace karvo
