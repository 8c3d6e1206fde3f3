#pragma once
// A file name in the settings file. A name that is well-formed UTF-8 is written as it is, as it
// always was. One with bytes that are not (see FileNameText.h) cannot be written as text: its key
// holds the readable form (ShownFileName), and the key with ".bytes" appended holds its bytes in
// hexadecimal. The bytes are taken back only while the first key still holds their readable
// form, so an edit by hand, or an older program that rewrote the key, wins.

#include "settings/IniFile.h"

#include <string>
#include <string_view>

namespace karvo {

std::u16string ReadStoredFileName(const IniFile& ini, std::u16string_view section, std::u16string_view key);
void WriteStoredFileName(IniFile& ini, std::u16string_view section, std::u16string_view key, std::u16string_view name);

} // namespace karvo
