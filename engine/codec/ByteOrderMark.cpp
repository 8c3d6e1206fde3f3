#include "engine/codec/ByteOrderMark.h"

#include <algorithm>

namespace karvo {

namespace {

// In the order a load without a named encoding tries them.
const TEncoding* const* Candidates()
{
    static const TEncoding* const candidates[] = {&TEncoding::GetUTF8(), &TEncoding::GetUnicode(),
                                                  &TEncoding::GetBigEndianUnicode(), nullptr};
    return candidates;
}

} // namespace

DetectedBom DetectBom(std::string_view bytes)
{
    for (const TEncoding* const* c = Candidates(); *c != nullptr; ++c) {
        const std::string_view mark = (*c)->GetPreamble();
        if (bytes.starts_with(mark))
            return {*c, mark.size()};
    }
    return {};
}

std::size_t OwnBomLength(std::string_view bytes, const TEncoding& encoding)
{
    const std::string_view mark = encoding.GetPreamble();
    return !mark.empty() && bytes.starts_with(mark) ? mark.size() : 0;
}

bool BomReader::Decide(std::string_view bytes, bool last)
{
    // Undecided while the bytes are a proper beginning of a mark that could still follow.
    const auto couldStillBe = [bytes](const TEncoding& encoding) {
        const std::string_view mark = encoding.GetPreamble();
        return bytes.size() < mark.size() && mark.starts_with(bytes);
    };
    if (!last) {
        if (named_ != nullptr) {
            if (couldStillBe(*named_))
                return false;
        } else {
            for (const TEncoding* const* c = Candidates(); *c != nullptr; ++c)
                if (couldStillBe(**c))
                    return false;
        }
    }
    if (named_ != nullptr) {
        const std::size_t length = OwnBomLength(bytes, *named_);
        mark_ = {length != 0 ? named_ : nullptr, length};
    } else {
        mark_ = DetectBom(bytes);
    }
    return true;
}

bool BomReader::Take(std::string_view& in, bool last)
{
    if (decided_)
        return true;
    if (head_.empty() && Decide(in, last)) {
        // The usual case: the first piece decides alone, and nothing is copied.
        in.remove_prefix(mark_.length);
        decided_ = true;
        return true;
    }
    // No mark is longer than three bytes, so three bytes always decide.
    const std::size_t take = std::min(in.size(), 3 - head_.size());
    head_.append(in.substr(0, take));
    in.remove_prefix(take);
    decided_ = Decide(head_, last);
    return decided_;
}

} // namespace karvo
