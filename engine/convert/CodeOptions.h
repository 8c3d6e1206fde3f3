#pragma once
// How a code conversion writes its text, beside the two code pages: by default as the window
// does, every line ended by CR LF and the target's byte-order mark first.

#include "engine/text/LineCutter.h"

namespace karvo {

struct CodeOptions {
    LineEnds lineEnds = LineEnds::CrLf;
    bool byteOrderMark = true; // the target's mark, where it has one (UTF-8, UTF-16); none when false

    friend bool operator==(const CodeOptions&, const CodeOptions&) = default;
};

} // namespace karvo
