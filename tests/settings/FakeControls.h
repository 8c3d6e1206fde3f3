#pragma once
// Plain stand-ins for the window's drop-down boxes and radio groups.

#include "engine/io/Exceptions.h"
#include "settings/Controls.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace karvo::test {

class FakeComboBox : public IComboBox {
public:
    FakeComboBox() = default;
    explicit FakeComboBox(std::vector<std::u16string> items, std::u16string text = {})
        : items_(std::move(items)), text_(std::move(text))
    {}

    int ItemCount() const override { return static_cast<int>(items_.size()); }
    std::u16string Item(int index) const override
    {
        return index >= 0 && index < ItemCount() ? items_[index] : std::u16string();
    }
    void AddItem(const std::u16string& item) override
    {
        // The list control may refuse an item, as the window's does when it runs out of room.
        if (refuseFrom_ >= 0 && ItemCount() >= refuseFrom_)
            throw EStringListError("行を挿入できません");
        items_.push_back(item);
        Log("items+");
    }
    void ClearItems() override
    {
        items_.clear();
        itemIndex_ = -1;
        Log("clear");
    }
    std::u16string Text() const override { return text_; }
    void SetText(const std::u16string& text) override
    {
        text_ = text;
        Log("text");
    }
    int ItemIndex() const override { return itemIndex_; }
    void SetItemIndex(int index) override
    {
        itemIndex_ = index >= 0 && index < ItemCount() ? index : -1;
        if (itemIndex_ >= 0)
            text_ = items_[itemIndex_];
    }

    const std::vector<std::u16string>& Items() const { return items_; }
    // AddItem fails once the box holds `count` items.
    void RefuseItemsFrom(int count) { refuseFrom_ = count; }
    // Every change is appended to `log` as "<name>:<what>".
    void RecordTo(std::vector<std::string>* log, std::string name)
    {
        log_ = log;
        name_ = std::move(name);
    }

private:
    void Log(const char* what)
    {
        if (log_ != nullptr)
            log_->push_back(name_ + ":" + what);
    }

    std::vector<std::u16string> items_;
    std::u16string text_;
    int itemIndex_ = -1;
    int refuseFrom_ = -1;
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

class FakeRadioGroup : public IRadioGroup {
public:
    explicit FakeRadioGroup(int itemCount) : itemCount_(itemCount) {}

    int ItemCount() const override { return itemCount_; }
    int ItemIndex() const override { return itemIndex_; }
    void SetItemIndex(int index) override { itemIndex_ = std::clamp(index, -1, itemCount_ - 1); }

private:
    int itemCount_;
    int itemIndex_ = -1; // as designed: nothing selected
};

} // namespace karvo::test
