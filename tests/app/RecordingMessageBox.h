#pragma once
// A message box presenter for tests: it records every box instead of showing it, and stands in
// for the real one for as long as it lives.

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
                      mainWindow_ != nullptr && mainWindow_->isVisible()});
    }

    QList<ShownBox> boxes;

private:
    QPointer<QWidget> mainWindow_;
};
