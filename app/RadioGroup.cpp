/*
 * Builds a framed grid of exclusive radio buttons whose ids in the button group equal their item
 * indexes, so the checked id is the item index. Check changes and focus gains both lead to
 * UpdateTabStop, which leaves one button reachable by Tab. Clicks and SetItemIndex both change the
 * buttons themselves, so the group's signal covers either.
 */
#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QRadioButton>

namespace karvo {

namespace {

// An item takes a click anywhere in its cell, not only on its circle and text.
class ItemButton : public QRadioButton {
public:
    ItemButton(const QString& text, RadioGroup* group) : QRadioButton(text, group), group_(group) {}

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void focusInEvent(QFocusEvent* event) override
    {
        // Qt moves the Tab stop to the focused button in here, so the correction has to follow.
        QRadioButton::focusInEvent(event);
        group_->UpdateTabStop();
    }

private:
    RadioGroup* group_;
};

} // namespace

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), columns_(columns)
{
    const int count = static_cast<int>(items.size());
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, so items 0 to 2 fill the first
    // column, 3 to 5 the second, and 6 stands alone in the third. columns must be at least 1.
    const int rows = (count + columns - 1) / columns;
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 8, 2);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(0);
    for (int i = 0; i < count; ++i) {
        auto* button = new ItemButton(items.at(i), this);
        // The explicit id matters: ids Qt assigns itself are negative, and checkedId uses -1 for
        // none.
        group_->addButton(button, i);
        layout->addWidget(button, i % rows, i / rows);
        buttons_.push_back(button);
    }
    for (int column = 0; column < columns; ++column)
        layout->setColumnStretch(column, 1);
    connect(group_, &QButtonGroup::idToggled, this, [this] { UpdateTabStop(); });
    UpdateTabStop();
}

QRadioButton* RadioGroup::FocusButton() const
{
    if (buttons_.empty())
        return nullptr;
    const int checked = ItemIndex();
    return Button(checked < 0 ? 0 : checked);
}

void RadioGroup::UpdateTabStop()
{
    const QRadioButton* stop = FocusButton();
    // ClickFocus lets the mouse still focus the other buttons while Tab passes them by.
    for (QRadioButton* button : buttons_)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool RadioGroup::event(QEvent* event)
{
    // The caption's accelerator: QGroupBox would focus the button that had the focus last.
    if (event->type() == QEvent::Shortcut && !buttons_.empty()) {
        FocusButton()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QGroupBox::event(event);
}

int RadioGroup::ItemCount() const
{
    return static_cast<int>(buttons_.size());
}

int RadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void RadioGroup::SetItemIndex(int index)
{
    if (buttons_.empty())
        return;
    // Too large an index selects the last item: 9 in a group of 6 becomes 5. A negative one clears
    // the check below.
    if (index >= ItemCount())
        index = ItemCount() - 1;
    if (index < 0) {
        // An exclusive group never lets its last checked button go; for a moment it is not one.
        group_->setExclusive(false);
        for (QRadioButton* button : buttons_)
            button->setChecked(false);
        group_->setExclusive(true);
        // With nothing checked, the first button becomes the Tab stop.
        UpdateTabStop();
        return;
    }
    Button(index)->setChecked(true);
}

} // namespace karvo
