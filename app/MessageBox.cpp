/*
 * Puts the program's modal boxes on screen through whichever presenter is set at the moment a box
 * is due. Showing and asking test the ending flag first: once it is set, a plain message is
 * dropped, a question answers no, and a failure or notice goes to standard error, so no presenter
 * is reached. HandleException turns a std::exception in flight into text for ShowFailure, which
 * shares one path with ShowNotice.
 */
#include "app/MessageBox.h"

#include "app/AppTitle.h"
#include "app/FailureMessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <cstdio>

namespace karvo {

namespace {

struct Words {
    Q_DECLARE_TR_FUNCTIONS(karvo::MessageBox)
};

// Centres itself on the screen when shown, instead of over its parent window.
class ScreenCentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        // A spontaneous show event comes from the window system, as when the box is restored after
        // being minimised; centring then would undo a move by the user.
        if (const QScreen* s = screen(); s != nullptr && !event->spontaneous()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

QtMessageBoxPresenter& RealPresenter()
{
    static QtMessageBoxPresenter presenter;
    return presenter;
}

MessageBoxPresenter* g_presenter = nullptr;
bool g_endingBySignal = false;

} // namespace

void QtMessageBoxPresenter::Show(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    ScreenCentredMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // Left to detect the format itself, Qt could render a text that contains tags, such as an odd
    // file name, as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBoxPresenter::Ask(QWidget* parent, const QString& title, const QString& text)
{
    ScreenCentredMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    // The window's own answers, in its language whether or not Qt's own translations are
    // installed. No accelerator: a letter typed ahead must not answer.
    QPushButton* yes = box.addButton(Words::tr("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Words::tr("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return box.clickedButton() == yes;
}

void SetMessageBoxPresenter(MessageBoxPresenter* presenter)
{
    g_presenter = presenter;
}

MessageBoxPresenter& CurrentMessageBoxPresenter()
{
    return g_presenter != nullptr ? *g_presenter : RealPresenter();
}

void SetEndingBySignal(bool ending)
{
    g_endingBySignal = ending;
}

bool EndingBySignal()
{
    return g_endingBySignal;
}

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    if (g_endingBySignal)
        return;
    CurrentMessageBoxPresenter().Show(parent, ApplicationTitle(), text, icon);
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    if (g_endingBySignal)
        return false;
    return CurrentMessageBoxPresenter().Ask(parent, ApplicationTitle(), text);
}

QString FailureText(const QString& message)
{
    // The empty test must come first, since back() needs at least one unit. A final "." does not
    // come after itself, so it is not doubled, while a final "d" (U+0064) gains one.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

namespace {

void ShowOwned(const QString& message, const QString& text, QMessageBox::Icon icon)
{
    if (g_endingBySignal) {
        // Writes the bare message, without the "." that FailureText may have added to the box's
        // text.
        std::fprintf(stderr, "%s: %s\n", ApplicationTitle().toLocal8Bit().constData(),
                     message.toLocal8Bit().constData());
        return;
    }
    QWidget* owner = QApplication::activeWindow();
    // A hidden window cannot serve as owner, so the box is then shown without one.
    if (owner != nullptr && !owner->isVisible())
        owner = nullptr;
    CurrentMessageBoxPresenter().Show(owner, ApplicationTitle(), text, icon);
}

} // namespace

void ShowFailure(const QString& message)
{
    ShowOwned(message, FailureText(message), QMessageBox::Critical);
}

void ShowNotice(const QString& message)
{
    ShowOwned(message, message, QMessageBox::Warning);
}

void HandleException()
{
    try {
        // Rethrows the failure being handled so that its type can be matched here; with none in
        // flight this would end in std::terminate.
        throw;
    } catch (const std::exception& failure) {
        ShowFailure(FailureMessage(failure));
    }
}

} // namespace karvo
