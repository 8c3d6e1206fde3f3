#pragma once
// The file-name histories of the four file fields: the most recent name first, 16 entries.

#include "engine/text/StringList.h"
#include "settings/Controls.h"

#include <string>

namespace karvo {

inline constexpr int kHistoryLength = 16;

// Puts `name` (never empty) at the head of the box's history; `scratch` is working space.
void AddFileNameToHistory(IComboBox& box, const std::u16string& name, TStringList& scratch);

// Empties the items, then the text, of each box, in the order given.
void ClearHistories(IComboBox* const boxes[], int count);

} // namespace karvo
