#pragma once
// The code pages the program reads and writes, under the numbers Windows gives them. Numbers are
// for people and files; everything inside the program passes these names (a number from outside
// becomes one through CodePageFromNumber in Codec.h). What the program knows of each is its row in
// the table of code pages (CodePages.h).

namespace karvo {

enum class CodePage { Utf16Le = 1200, Utf16Be = 1201, Utf8 = 65001, ShiftJis = 932, Jis = 50220 };

} // namespace karvo
