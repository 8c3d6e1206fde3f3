#pragma once
// The progress of a running conversion, in a window of its own over the main window: what the
// work is doing, how far it has come, and 中止 to stop it. Escape asks for the stop too; a close
// request (its close button, Alt+F4, the window manager) is passed on as CloseRequested, since
// closing any window of the program means closing the program. The dialog never closes itself:
// it stays until the work has ended, which after a stop takes until the engine's next report.

#include <QDialog>

#include <string_view>

class QLabel;
class QProgressBar;
class QPushButton;

namespace karvo {

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* window);

    // phase: the engine's word ("reading", "sorting", ...); percent: 0 to 100 within it.
    void SetProgress(std::string_view phase, int percent);
    // After a stop was asked: says so and takes no second click.
    void SetStopping();

    // The words the dialog shows for an engine phase.
    static QString PhaseText(std::string_view phase);

    QLabel* PhaseLabel() const { return phaseLabel_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancelButton_; }

    void reject() override;

signals:
    void CancelRequested();
    void CloseRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* phaseLabel_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
};

} // namespace karvo
