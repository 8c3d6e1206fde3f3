/*
 * Shows how far a conversion has come and passes the user's wish to stop or close on as signals,
 * leaving the dialog open. SetWork supplies the plan and file name, then each SetProgress turns a
 * phase and its percentage into a bar position, from which the time left is worked out. The cancel
 * button's enabled state doubles as the stopping flag: SetStopping clears it, after which progress
 * reports and further stop requests are ignored.
 */
#include "app/ProgressDialog.h"

#include "app/AppTitle.h"
#include "app/Windowed.h"
#include "settings/FileNameText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace karvo {

namespace {

// The pace of the first moments (files opening, the cache warming) says little of the rest.
constexpr qint64 kEstimateAfterMs = 2000;
constexpr int kEstimateAfterPermille = 20;

} // namespace

ProgressDialog::ProgressDialog(QWidget* window)
    : QDialog(window), fileLabel_(new QLabel(this)), phaseLabel_(new QLabel(this)), timeLabel_(new QLabel(this)),
      bar_(new QProgressBar(this)), cancelButton_(new QPushButton(tr("中止"), this))
{
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(ApplicationTitle());
    fileLabel_->setObjectName(QStringLiteral("FileLabel"));
    fileLabel_->setTextFormat(Qt::PlainText);
    phaseLabel_->setObjectName(QStringLiteral("PhaseLabel"));
    timeLabel_->setObjectName(QStringLiteral("TimeLabel"));
    timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    // The range is in permille, matching what ProgressPlan::Permille returns; the format below
    // still displays a percentage.
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setTextVisible(true);
    cancelButton_->setObjectName(QStringLiteral("BtnCancel"));
    // Keeps Enter from pressing the button, as a dialog would otherwise do with an auto-default
    // one.
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressDialog::reject);

    auto* status = new QHBoxLayout;
    status->addWidget(phaseLabel_, 1);
    status->addWidget(timeLabel_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel_);
    layout->addLayout(status);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    // Wide enough that the time left, as it comes and goes, never resizes the dialog.
    bar_->setMinimumWidth(360);
    timeLabel_->setMinimumWidth(timeLabel_->fontMetrics().horizontalAdvance(tr("残り約 %n 分", nullptr, 999)));
    fileLabel_->setMaximumWidth(480);
    // As large as its contents and no larger: nothing to gain from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    StayWindowed(this);
    // The default plan does not know "reading" and answers -1, so this sets the phase text and
    // leaves the bar at 0.
    SetProgress("reading", 0);
}

void ProgressDialog::SetWork(const std::u16string& inputName, const ProgressPlan& plan)
{
    plan_ = plan;
    const QString shown = QString::fromStdU16String(ShownFileName(inputName));
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    const QString file = shown.mid(shown.lastIndexOf(u'/') + 1);
    fileLabel_->setText(fileLabel_->fontMetrics().elidedText(file, Qt::ElideMiddle, fileLabel_->maximumWidth()));
    fileLabel_->setToolTip(shown);
}

QString ProgressDialog::PhaseText(std::string_view phase)
{
    if (phase == "reading")
        return tr("読み込んでいます");
    if (phase == "converting")
        return tr("変換しています");
    if (phase == "sorting")
        return tr("ソートしています");
    if (phase == "merging")
        return tr("重複を削除しています");
    if (phase == "writing")
        return tr("書き込んでいます");
    return tr("変換しています");
}

QString ProgressDialog::TimeLeftText(qint64 elapsedMs, int permille)
{
    // The lower limit on permille also keeps the division below from dividing by zero.
    if (elapsedMs < kEstimateAfterMs || permille < kEstimateAfterPermille || permille >= 1000)
        return {};
    // Assumes the rest goes at the pace so far: 12000 ms at 250 permille gives 12000 * 750 / 250 /
    // 1000 = 36 seconds, which the next step rounds up to 40.
    const qint64 seconds = elapsedMs * (1000 - permille) / permille / 1000;
    if (seconds < 60) // in steps of five seconds, never "0"
        return tr("残り約 %n 秒", nullptr, static_cast<int>(std::max<qint64>(5, (seconds + 4) / 5 * 5)));
    // Rounds to the nearest minute, so 89 seconds give 1 and 90 give 2; the cap keeps the cast to
    // int in range.
    return tr("残り約 %n 分", nullptr, static_cast<int>(std::min<qint64>((seconds + 30) / 60, INT_MAX)));
}

void ProgressDialog::SetProgress(std::string_view phase, int percent, qint64 elapsedMs)
{
    if (!cancelButton_->isEnabled())
        return; // "stopping" stays up until the work has ended
    phaseLabel_->setText(PhaseText(phase) + QStringLiteral("…"));
    // Only a larger value moves the bar, so the -1 of an unknown phase changes nothing. With the
    // sorted and merged plan, "sorting" at 50 percent gives (36 * 1000 + 30 * 10 * 50) / 100 =
    // 510.
    if (const int permille = plan_.Permille(phase, percent); permille > bar_->value())
        bar_->setValue(permille);
    // The estimate uses the bar's value, not the latest permille, so it agrees with what is on
    // display.
    if (timeShownAt_ < 0 || elapsedMs - timeShownAt_ >= 1000) {
        timeLabel_->setText(TimeLeftText(elapsedMs, bar_->value()));
        timeShownAt_ = elapsedMs;
    }
}

void ProgressDialog::SetStopping()
{
    phaseLabel_->setText(tr("中止しています…"));
    timeLabel_->clear();
    cancelButton_->setEnabled(false);
}

void ProgressDialog::closeEvent(QCloseEvent* event)
{
    // QDialog's own handler would call reject and so ask for a stop; ignoring the event keeps the
    // dialog open and lets the receiver decide.
    event->ignore();
    emit CloseRequested();
}

void ProgressDialog::reject()
{
    // The base reject is not called, because it would hide the dialog while the work is still
    // running.
    if (cancelButton_->isEnabled())
        emit CancelRequested();
}

} // namespace karvo
