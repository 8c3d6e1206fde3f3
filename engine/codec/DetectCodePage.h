#pragma once
// A guess at the code page of a text file from its first bytes, for callers who were not told it.

#include "engine/codec/CodePage.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace karvo {

// How many leading bytes of a file the guess looks at.
inline constexpr std::size_t kDetectBytes = std::size_t {1} << 20;

struct CodePageGuess {
    CodePage codePage {};
    // False when the bytes read about as well in `rival`: the guess is then 932, the program's
    // own code page, and the caller should be told, or asked.
    bool certain = true;
    std::optional<CodePage> rival;
    // When uncertain: the two readings give different text (else either may be taken).
    bool readingsDiffer = false;
};

// In this order: a byte-order mark (65001, 1200, 1201), an escape sequence that selects a JIS
// character set (50220, which reads as 50221 and 50222 read), bytes that are all valid UTF-8
// (65001; plain ASCII is), each of them certain. Else EUC-JP (51932) or Shift-JIS (932), weighed
// over all the bytes: which reading is malformed where, and which characters each makes (real
// Japanese is mostly kana and common kanji; the other reading of it mostly half-width katakana,
// rare kanji and rare rows). 51932 only when it wins clearly; 932 otherwise, uncertain unless it
// wins clearly.
// `complete`: the bytes are the whole file; otherwise a sequence cut off at their end does not
// count against a reading.
CodePageGuess GuessCodePage(std::string_view bytes, bool complete = true);

// The code page of GuessCodePage, however certain.
CodePage DetectCodePage(std::string_view bytes, bool complete = true);

} // namespace karvo
