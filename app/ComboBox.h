#pragma once
// A file field: an editable drop-down box whose list is a file-name history. Its text and its
// items are independent, as the histories and the settings file expect: changing the items never
// changes what the user sees in the text field, and typed text never becomes an item.
// File names on Linux are case-sensitive, so completion is too; and nothing but the user (or a
// file button) ever changes the text: leaving the field keeps it as typed.
// Its names are text as FileNameText.h makes them of bytes: a name that is not UTF-8 shows in
// its readable form (ShownFileName), while the box keeps the name itself, for the items and for
// the text that a file button, a drop or the settings put there; typed text is read back with
// NameFromShown.

#include "settings/Controls.h"

#include <QComboBox>

namespace karvo {

// What a name typed (or given by Qt's file dialog) in the shown form stands for: FileNameFromShown,
// except that a text that also names an existing file as it stands is that file. "a\x82" may be
// the name of a file as well as the shown form of "a" and the byte 82.
std::u16string NameFromShown(const QString& shown);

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

    // The name in the field, as the bytes the file system takes; and a name from them.
    std::string FileName() const;
    void SetFileName(const std::string& bytes);

private:
    // The name last put in the field and the text shown for it.
    std::u16string exactText_;
    QString shownText_;
};

} // namespace karvo
