#pragma once
// What the histories and the settings file need of the window's controls, without Qt: the window's
// combo boxes and radio groups implement these, and the tests use plain doubles.

#include <string>

namespace karvo {

// An editable drop-down box: a text field and an unsorted list of items.
class IComboBox {
public:
    virtual ~IComboBox() = default;
    virtual int ItemCount() const = 0;
    // The item at `index`; the empty string at or beyond ItemCount (never a failure).
    virtual std::u16string Item(int index) const = 0;
    virtual void AddItem(const std::u16string& item) = 0;
    virtual void ClearItems() = 0; // Text stays as it is
    virtual std::u16string Text() const = 0;
    virtual void SetText(const std::u16string& text) = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0; // selecting an item sets Text to it
};

// A framed group of radio buttons of which at most one is selected.
class IRadioGroup {
public:
    virtual ~IRadioGroup() = default;
    virtual int ItemCount() const = 0;
    // -1 when none is selected.
    virtual int ItemIndex() const = 0;
    // Below -1 gives -1, at or beyond ItemCount gives the last item.
    virtual void SetItemIndex(int index) = 0;
};

} // namespace karvo
