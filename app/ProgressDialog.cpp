#include "app/ProgressDialog.h"

#include "app/AppTitle.h"
#include "app/Windowed.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace karvo {

ProgressDialog::ProgressDialog(QWidget* window)
    : QDialog(window), phaseLabel_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(QStringLiteral("中止"), this))
{
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(ApplicationTitle());
    phaseLabel_->setObjectName(QStringLiteral("PhaseLabel"));
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setTextVisible(true);
    cancelButton_->setObjectName(QStringLiteral("BtnCancel"));
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(phaseLabel_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // As large as its contents and no larger: nothing to gain from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    StayWindowed(this);
    SetProgress("reading", 0);
}

QString ProgressDialog::PhaseText(std::string_view phase)
{
    if (phase == "reading")
        return QStringLiteral("読み込んでいます");
    if (phase == "converting")
        return QStringLiteral("変換しています");
    if (phase == "sorting")
        return QStringLiteral("ソートしています");
    if (phase == "merging")
        return QStringLiteral("重複を削除しています");
    if (phase == "writing")
        return QStringLiteral("書き込んでいます");
    return QStringLiteral("変換しています");
}

void ProgressDialog::SetProgress(std::string_view phase, int percent)
{
    if (!cancelButton_->isEnabled())
        return; // "stopping" stays up until the work has ended
    phaseLabel_->setText(PhaseText(phase) + QStringLiteral("…"));
    bar_->setValue(percent);
}

void ProgressDialog::SetStopping()
{
    phaseLabel_->setText(QStringLiteral("中止しています…"));
    cancelButton_->setEnabled(false);
}

void ProgressDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    emit CloseRequested();
}

void ProgressDialog::reject()
{
    if (cancelButton_->isEnabled())
        emit CancelRequested();
}

} // namespace karvo
