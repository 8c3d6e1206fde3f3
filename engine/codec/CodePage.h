#pragma once
// The code pages the program reads and writes, under the numbers Windows gives them. Numbers are
// for people and files; everything inside the program passes these names (a number from outside
// becomes one through CodePageFromNumber in Codec.h). What the program knows of each is its row in
// the table of code pages (CodePages.h).

namespace karvo {

enum class CodePage {
    Utf16Le = 1200,
    Utf16Be = 1201,
    Utf8 = 65001,
    ShiftJis = 932,
    Jis = 50220,             // ISO-2022-JP, half-width katakana written full-width
    JisKanaByEscape = 50221, // the same, half-width katakana written after ESC ( I
    JisKanaByShift = 50222,  // the same, half-width katakana written between SO and SI
    EucJp = 51932,
};

} // namespace karvo
