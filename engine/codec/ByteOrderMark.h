#pragma once
// Byte-order marks, looked for in one place. A load that names an encoding skips only that
// encoding's own mark; a load that names none takes the first of the UTF-8, UTF-16LE and UTF-16BE
// marks that opens the bytes (they differ in their first byte, so at most one can). A buffer
// shorter than a mark never matches it.

#include "engine/codec/Encoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace karvo {

struct DetectedBom {
    const TEncoding* encoding = nullptr; // the mark's encoding (a shared standard one); null: no mark
    std::size_t length = 0;              // bytes the mark takes
};

// The mark that opens `bytes`, as a load without a named encoding looks for it.
DetectedBom DetectBom(std::string_view bytes);
// The length of `encoding`'s own mark when `bytes` begin with it, else 0.
std::size_t OwnBomLength(std::string_view bytes, const TEncoding& encoding);

// The same decisions for a stream whose first bytes may arrive in pieces cut anywhere.
class BomReader {
public:
    // `named`: look only for that encoding's mark; null: for any of the three.
    explicit BomReader(const TEncoding* named = nullptr) : named_(named) {}

    bool Decided() const { return decided_; }
    // Takes bytes from the front of `in` while the mark is undecided. True once it is decided
    // (always with `last`): then Mark() tells what opened the stream and Held() the bytes taken
    // after it, which come before the rest of `in`.
    bool Take(std::string_view& in, bool last);
    const DetectedBom& Mark() const { return mark_; }
    std::string_view Held() const
    {
        return head_.empty() ? std::string_view() : std::string_view(head_).substr(mark_.length);
    }

private:
    // Decides on `bytes` when they suffice (or `last`): true, with mark_ set.
    bool Decide(std::string_view bytes, bool last);

    const TEncoding* named_;
    bool decided_ = false;
    DetectedBom mark_;
    std::string head_; // the first bytes, while they may still be the start of a mark
};

} // namespace karvo
