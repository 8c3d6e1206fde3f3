#pragma once
// The code pages the program reads and writes, under the numbers Windows gives them. Numbers are
// for people and files; everything inside the program passes these names.

namespace karvo {

enum class CodePage { Utf16Le = 1200, Utf16Be = 1201, Utf8 = 65001, ShiftJis = 932, Jis = 50220 };

// The code page numbered `number`, for numbers that come from outside (a command line, a caller
// that only has an int). EEncodingError "コード ページが無効です" for any number but the five.
CodePage CodePageFromNumber(int number);

} // namespace karvo
