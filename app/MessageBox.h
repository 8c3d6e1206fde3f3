#pragma once
// The modal boxes of the program: the message box of the tools ("変換が完了しました"), the
// failure display and the yes/no questions. All go through one replaceable presenter, so tests
// can answer them and see exactly what would have been shown.

#include <QMessageBox>
#include <QString>

#include <exception>

namespace karvo {

class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // A modal box with `title` as caption, `text` unchanged, `icon` and one OK button; returns
    // when the user has closed it.
    virtual void Show(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) = 0;
    // A modal question with `title` as caption, `text` and the buttons はい and いいえ; true for
    // はい. Escape and the close button answer いいえ, as does closing it any other way.
    virtual bool Ask(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real one: a QMessageBox centred on the screen, OK being its default and escape button.
class QtMessageBoxPresenter : public MessageBoxPresenter {
public:
    void Show(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) override;
    // いいえ is the default button too: an Enter typed ahead does not clear or stop anything.
    bool Ask(QWidget* parent, const QString& title, const QString& text) override;
};

// The presenter in use; nullptr puts back the real one. The caller keeps ownership.
void SetMessageBoxPresenter(MessageBoxPresenter* presenter);
MessageBoxPresenter& CurrentMessageBoxPresenter();

// The tools' message box: the application title, the text, no icon (unless given), OK.
void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon);

// A yes/no question with the application title: true when the user answers はい.
bool AskYesNo(QWidget* parent, const QString& text);

// The failure text: a "." is appended when the last UTF-16 unit comes after "." (U+002E), so
// "…ません。" gains one and "… " or "…)" stay as they are.
QString FailureText(const QString& message);

// The failure display: the application title, FailureText(message), the stop icon, OK. Owned by
// the active window, or by no window when none is active (for instance at shut-down).
void ShowFailure(const QString& message);

// A notice about the user's files that does not end the work (where a save left the old content):
// as the failure display, but with the warning sign and the text as it is.
void ShowNotice(const QString& message);

// Once the system has asked the program to end (a signal at log-out or shut-down), nobody may be
// there to answer a box: none is shown any more. A question is answered いいえ, the failure display
// writes to standard error, a message is dropped. A new main window starts a run afresh.
void SetEndingBySignal(bool ending);
bool EndingBySignal();

// Shows the failure in flight in the window's words (FailureMessage); call only inside a catch
// block. A failure that is not a std::exception is passed on unchanged.
void HandleException();

// Runs one handler as the toolkit dispatches it: a failure escaping it ends it and is shown, and
// the caller carries on.
template <typename Handler>
void RunHandler(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        HandleException();
    }
}

} // namespace karvo
