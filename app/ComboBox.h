#pragma once
// A file field: an editable drop-down box whose list is a file-name history. Its text and its
// items are independent, as the histories and the settings file expect: changing the items never
// changes what the user sees in the text field, and typed text never becomes an item.
// File names on Linux are case-sensitive, so completion is too; and nothing but the user (or a
// file button) ever changes the text: leaving the field keeps it as typed.

#include "settings/Controls.h"

#include <QComboBox>

namespace karvo {

class ComboBox : public QComboBox, public IComboBox {
    Q_OBJECT
public:
    // How typing is completed from the history: Inline fills in the rest of the first entry that
    // begins with the typed text, selected so the next key replaces it; Popup only lists the
    // entries that begin with it, and the text stays as typed until the user picks one. An
    // output field takes Popup: a name filled in by itself there could overwrite another file.
    enum class Completion { Inline, Popup };

    explicit ComboBox(QWidget* parent = nullptr, Completion completion = Completion::Inline);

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
