#pragma once
// A guess at the code page of a text file from its first bytes, for callers who were not told it.

#include "engine/codec/CodePage.h"

#include <cstddef>
#include <string_view>

namespace karvo {

// How many leading bytes of a file the guess looks at.
inline constexpr std::size_t kDetectBytes = std::size_t {1} << 20;

// In this order: a byte-order mark (65001, 1200, 1201), an escape sequence that selects a JIS
// character set (50220), bytes that are all valid UTF-8 (65001; plain ASCII is), else 932.
// `complete`: the bytes are the whole file; otherwise a UTF-8 sequence cut off at their end does
// not count against UTF-8.
CodePage DetectCodePage(std::string_view bytes, bool complete = true);

} // namespace karvo
