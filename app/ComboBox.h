#pragma once
// A file field: an editable drop-down box whose list is a file-name history. Its text and its
// items are independent, as the histories and the settings file expect: changing the items never
// changes what the user sees in the text field, and typed text never becomes an item.

#include "settings/Controls.h"

#include <QComboBox>

namespace karvo {

class ComboBox : public QComboBox, public IComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    // The rows the open list shows without scrolling.
    void SetDropDownCount(int rows) { setMaxVisibleItems(rows); }
    int DropDownCount() const { return maxVisibleItems(); }

    int ItemCount() const override;
    std::u16string Item(int index) const override;
    void AddItem(const std::u16string& item) override;
    void ClearItems() override;
    std::u16string Text() const override;
    void SetText(const std::u16string& text) override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
};

} // namespace karvo
