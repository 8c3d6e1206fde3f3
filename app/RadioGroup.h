#pragma once
// A framed group of radio buttons, at most one of them checked, laid out in columns that fill
// top to bottom, one column after the other. ItemIndex -1 means no button is checked.
// The keyboard reaches it as any radio group: Tab and the caption's accelerator land on the
// checked button (the first when none is), and the arrow keys move the check.

#include "settings/Controls.h"

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

namespace karvo {

class RadioGroup : public QGroupBox, public IRadioGroup {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int ItemCount() const override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;

    QRadioButton* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    int Columns() const { return columns_; }

    // The button that Tab and the accelerator focus.
    QRadioButton* FocusButton() const;
    // Makes FocusButton the group's only Tab stop. Qt moves the stop to whichever button last had
    // the focus, which need not be the checked one.
    void UpdateTabStop();

protected:
    bool event(QEvent* event) override;

private:
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    int columns_;
};

} // namespace karvo
