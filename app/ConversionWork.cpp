#include "app/ConversionWork.h"

#include "app/MessageBox.h"
#include "app/ProgressDialog.h"
#include "engine/io/Stop.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace karvo {

namespace {

// What the worker's end hands to the waiting loop, told apart from the application's own exit.
constexpr int kWorkEnded = 0x4b56;

ConversionWork::ProgressObserver& Observer()
{
    // One observer for all ConversionWork objects; the worker reads it without a lock, so it must
    // be set before a run starts.
    static ConversionWork::ProgressObserver observer;
    return observer;
}

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
    }
}

// Keeps the user's input from every widget of one window; painting and the window's own close
// request still get through. The dialog is a window of its own and is not held.
class InputBlocker : public QObject {
public:
    // A filter on the application object sees the events of every widget in the window, so no
    // child needs a filter of its own.
    explicit InputBlocker(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget test must come before the cast below; false lets the event go on.
        if (!IsUserInput(event->type()) || !watched->isWidgetType())
            return false;
        return static_cast<QWidget*>(watched)->window() == window_;
    }

private:
    QWidget* window_;
};

// The busy pointer (an arrow with a busy sign: the dialog still takes clicks); put back before
// any box is shown.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

ConversionWork::ConversionWork(QWidget* window) : window_(window) {}

ConversionWork::~ConversionWork() = default;

void ConversionWork::SetProgressObserver(ProgressObserver observer)
{
    Observer() = std::move(observer);
}

void ConversionWork::RequestCancel()
{
    if (!running_)
        return;
    Stop();
    if (dialog_ != nullptr)
        dialog_->SetStopping();
}

void ConversionWork::Stop()
{
    cancel_ = true;
    // Work that waits for input (a FIFO, a device) reports no progress meanwhile: the request
    // wakes it where it waits.
    RequestStop();
}

bool ConversionWork::Ask(const QString& text)
{
    asking_ = true;
    QWidget* const over = dialog_ != nullptr && dialog_->isVisible() ? static_cast<QWidget*>(dialog_.get()) : window_;
    // The question wants an answer: the plain pointer, not the busy one.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool yes = AskYesNo(over, text);
    QApplication::restoreOverrideCursor();
    asking_ = false;
    if (revealDue_)
        RevealDialog();
    return yes;
}

void ConversionWork::RevealDialog()
{
    if (!running_ || dialog_ == nullptr)
        return;
    if (asking_) {
        revealDue_ = true;
        return;
    }
    revealDue_ = false;
    RefreshDialog();
    dialog_->show();
}

void ConversionWork::RefreshDialog()
{
    std::string phase;
    int percent = 0;
    {
        const std::lock_guard<std::mutex> lock(reportMutex_);
        if (!reported_)
            return;
        reported_ = false;
        phase = phase_;
        percent = percent_;
    }
    dialog_->SetProgress(phase, percent, clock_.elapsed());
}

ConversionWork::Outcome ConversionWork::Run(const Task& task, const std::u16string& inputName, const ProgressPlan& plan)
{
    running_ = true;
    endedUnseen_ = false;
    clock_.start();
    revealDue_ = false;
    cancel_ = false;
    failure_ = nullptr;
    reported_ = false;
    // Before the first work: what wakes its waiting reads.
    PrepareStopRequests();

    const ProgressFn progress = [this](std::string_view phase, int percent) {
        if (const ProgressObserver& observer = Observer())
            observer(phase, percent);
        {
            const std::lock_guard<std::mutex> lock(reportMutex_);
            phase_.assign(phase);
            percent_ = percent;
            reported_ = true;
        }
        return !cancel_.load();
    };

    // The saves tell on the work's threads, one notice at a time; the window reads what they told
    // once the work has ended.
    notices_.clear();
    SetSaveNotices([this](const SaveNotice& notice) { notices_.push_back(notice); });

    Outcome outcome = Outcome::Finished;
    std::exception_ptr failure;
    std::atomic<bool> ended {false};
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            task(progress);
        } catch (const Cancelled&) {
            outcome = Outcome::Cancelled;
        } catch (...) {
            outcome = Outcome::Failed;
            failure = std::current_exception();
        }
        ended = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.exit(kWorkEnded); }, Qt::QueuedConnection);
    }));

    {
        const InputBlocker blocker(window_);
        const BusyCursor busy;
        dialog_ = std::make_unique<ProgressDialog>(window_);
        dialog_->SetWork(inputName, plan);
        connect(dialog_.get(), &ProgressDialog::CancelRequested, this, &ConversionWork::RequestCancel);
        connect(dialog_.get(), &ProgressDialog::CloseRequested, this, &ConversionWork::CloseRequested,
                Qt::QueuedConnection);
        QTimer reveal;
        reveal.setSingleShot(true);
        connect(&reveal, &QTimer::timeout, this, &ConversionWork::RevealDialog);
        QTimer refresh;
        connect(&refresh, &QTimer::timeout, this, &ConversionWork::RefreshDialog);

        thread->start();
        reveal.start(kDialogDelayMs);
        refresh.start(50);
        while (!ended) {
            // Anything but the worker's word means the application is ending: the work is
            // stopped and waited for below.
            if (loop.exec() != kWorkEnded && !ended) {
                Stop();
                break;
            }
        }
        thread->wait();
        // The request was this work's: the next one (and the settings saved meanwhile) must run.
        ClearStopRequest();
        SetSaveNotices({});
        endedUnseen_ = QApplication::activeWindow() == nullptr || window_->isMinimized();
        dialog_->hide();
    }
    dialog_.reset();
    running_ = false;
    failure_ = failure;
    return outcome;
}

} // namespace karvo
