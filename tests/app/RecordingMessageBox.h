#pragma once
// A message box presenter for tests: it records every box instead of showing it, answers every
// question from a script (いいえ once the script has run out), and stands in for the real one for
// as long as it lives. With realQuestions, questions are recorded and then shown as the program
// shows them, for the test to answer with a click.

#include "app/MessageBox.h"

#include <QApplication>
#include <QList>
#include <QPointer>

struct ShownBox {
    QPointer<QWidget> parent;
    bool parentGiven = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool busyCursor = false;        // the wait cursor was still up while the box showed
    bool mainWindowVisible = false; // the main window (when one was named) was visible
    bool question = false;          // a yes/no question rather than a box with OK
};

class RecordingMessageBox : public karvo::MessageBoxPresenter {
public:
    explicit RecordingMessageBox(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow)
    {
        karvo::SetMessageBoxPresenter(this);
    }
    ~RecordingMessageBox() override { karvo::SetMessageBoxPresenter(nullptr); }
    RecordingMessageBox(const RecordingMessageBox&) = delete;
    RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

    void Show(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) override
    {
        boxes.append({parent, parent != nullptr, title, text, icon, QApplication::overrideCursor() != nullptr,
                      mainWindow_ != nullptr && mainWindow_->isVisible(), false});
    }

    bool Ask(QWidget* parent, const QString& title, const QString& text) override
    {
        boxes.append({parent, parent != nullptr, title, text, QMessageBox::Question,
                      QApplication::overrideCursor() != nullptr, mainWindow_ != nullptr && mainWindow_->isVisible(),
                      true});
        if (realQuestions)
            return karvo::QtMessageBoxPresenter().Ask(parent, title, text);
        return !answers.isEmpty() && answers.takeFirst();
    }

    QList<ShownBox> boxes;
    QList<bool> answers; // for the questions, in order: true answers はい
    bool realQuestions = false;

private:
    QPointer<QWidget> mainWindow_;
};
