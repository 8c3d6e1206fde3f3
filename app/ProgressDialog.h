#pragma once
// The progress of a running conversion, in a window of its own beside the main window: the input
// file's name, what the work is doing, one bar across all of its phases (see ProgressPlan), the
// time left once it can be told, and 中止 to stop it. Escape asks for the stop too; a close
// request (its close button, Alt+F4, the window manager) is passed on as CloseRequested, since
// closing any window of the program means closing the program. The dialog never closes itself:
// it stays until the work has ended, which after a stop takes until the engine's next report.

#include "app/ProgressPlan.h"

#include <QDialog>

#include <string>
#include <string_view>

class QLabel;
class QProgressBar;
class QPushButton;

namespace karvo {

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* window);

    // What the work is: its input (a name as FileNameText.h holds it) and the plan of its phases.
    void SetWork(const std::u16string& inputName, const ProgressPlan& plan);
    // phase: the engine's word ("reading", "sorting", ...); percent: 0 to 100 within it;
    // elapsedMs: since the work began. The bar never goes back.
    void SetProgress(std::string_view phase, int percent, qint64 elapsedMs = 0);
    // After a stop was asked: says so and takes no second click.
    void SetStopping();

    // The words the dialog shows for an engine phase.
    static QString PhaseText(std::string_view phase);
    // "残り約 40 秒", "残り約 12 分": what is left at `permille` of the work after `elapsedMs`,
    // from the pace so far; empty while too little has been done to tell.
    static QString TimeLeftText(qint64 elapsedMs, int permille);

    QLabel* FileLabel() const { return fileLabel_; }
    QLabel* PhaseLabel() const { return phaseLabel_; }
    QLabel* TimeLabel() const { return timeLabel_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancelButton_; }

    void reject() override;

signals:
    void CancelRequested();
    void CloseRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* fileLabel_;
    QLabel* phaseLabel_;
    QLabel* timeLabel_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
    ProgressPlan plan_;
    qint64 timeShownAt_ = -1; // when the time left was last changed: it moves once a second at most
};

} // namespace karvo
