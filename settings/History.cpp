#include "settings/History.h"

namespace karvo {

void AddFileNameToHistory(IComboBox& box, const std::u16string& name, TStringList& scratch)
{
    // The name, then the box's 16 positions (empty beyond its items): 17 entries.
    scratch.Clear();
    scratch.Add(name);
    for (int position = 0; position < kHistoryLength; ++position)
        scratch.Add(box.Item(position));

    // Only the copy nearest the head goes; exact code units, letter case counts.
    for (int i = 1; i <= kHistoryLength; ++i) {
        if (scratch.Strings(i) == name) {
            scratch.Delete(i);
            break;
        }
    }

    // A 17th entry, left when the name was new, is the oldest name or an empty one: dropped.
    box.ClearItems();
    for (int i = 0; i < kHistoryLength; ++i)
        box.AddItem(scratch.Strings(i));
    box.SetItemIndex(0);
}

void ClearHistories(IComboBox* const boxes[], int count)
{
    for (int i = 0; i < count; ++i)
        boxes[i]->ClearItems();
    for (int i = 0; i < count; ++i)
        boxes[i]->SetText(std::u16string());
}

} // namespace karvo
