#pragma once
// Whether an input can be what a conversion is about to read it as. A conversion given the wrong
// source code page converts without a failure and writes garbage (a Shift-JIS file read as
// UTF-16 becomes lines of "?"): this looks at the input's first bytes first, so that the caller
// can ask before anything is written.

#include "engine/codec/CodePage.h"

#include <optional>
#include <string>
#include <string_view>

namespace karvo {

struct SourceCheck {
    bool agrees = true;
    // When it disagrees: what the input looks like, as far as the bytes tell; none (0) when
    // they only do not read as the source.
    CodePage looksLike {};
};

// The input's bytes disagree with `source` when, in this order:
// - they open with the byte-order mark of another encoding (the source's own mark agrees);
// - they have the shape of UTF-16 (zero bytes in one half of the code units, as line ends and
//   ASCII give in either byte order) and the source is not that UTF-16, or the source is UTF-16
//   and they have no such shape (too few bytes to tell agree);
// - for a source of bytes (Shift-JIS, JIS, UTF-8), DetectCodePage takes them for another code
//   page: JIS escapes, well-formed UTF-8 beyond ASCII, Shift-JIS (ASCII alone agrees with any);
// - read as the source, more than kMalformedShare of the characters are malformed.
// `source`: nothing for a load that names no encoding (a mark's encoding, else the ANSI code
// page). `complete`: the bytes are the whole input.
SourceCheck CheckSource(std::string_view bytes, bool complete, std::optional<CodePage> source);

// The same for a file's first kDetectBytes. EFOpenError when it cannot be read. A name that is
// not a regular file (a FIFO, a device) agrees, unread: its bytes are the conversion's.
SourceCheck CheckFileSource(const std::string& fileName, std::optional<CodePage> source);

// The share of malformed characters beyond which an input is not taken for its source.
inline constexpr double kMalformedShare = 0.01;

} // namespace karvo
