#include "engine/text/LineCutter.h"

#include "engine/kernels/TextKernels.h"

#include <algorithm>

namespace karvo {

std::size_t FindLineBreak(const char16_t* s, std::size_t n, std::size_t from)
{
    return kernels::FindBreak(s, n, from);
}

std::size_t CountLines(std::u16string_view text)
{
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    if (!text.empty() && text.back() != u'\r' && text.back() != u'\n')
        ++lines;
    return lines;
}

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

std::size_t FindBreak(std::u16string_view text, std::size_t i)
{
    return FindLineBreak(text.data(), text.size(), i);
}

} // namespace

LineEndMender::Mended LineEndMender::Mend(Decoded decoded, bool last, Buffer& buffer, std::span<LossEvent> events)
{
    if (ends_ != LineEnds::CrLf)
        return MendAsAsked(decoded, last, buffer, events);
    std::size_t i = 0;
    const bool owedAtStart = owedLF_;
    bool inserted = false;
    if (owedLF_ && (decoded.size != 0 || last)) {
        // The LF of a CR LF cut between two pieces, or the LF that the CR before them lacks.
        owedLF_ = false;
        if (decoded.size == 0 || decoded.units[0] != kLF) {
            *--decoded.units = kLF; // at most once a piece
            ++decoded.size;
            inserted = true;
        }
        i = 1;
    }
    if (!events.empty())
        PlaceEvents(events, std::u16string_view(decoded.units, decoded.size).substr(inserted ? 1 : 0), owedAtStart,
                    inserted);
    // From here on, every line break that the piece will hold is counted where the scan for lone
    // breaks passes it: the LF that ends it is in this piece.
    Mended out;
    out.base = units_;
    out.linesBefore = lineFeeds_;
    if (i == 1)
        ++lineFeeds_; // the owed LF
    const std::size_t n = decoded.size;
    if (n > 0)
        lineOpen_ = decoded.units[n - 1] != kCR && decoded.units[n - 1] != kLF;
    if (last && lineOpen_) {
        decoded.units[decoded.size++] = kCR;
        decoded.units[decoded.size++] = kLF;
    }
    if (last)
        lineOpen_ = false;

    const std::u16string_view text(decoded.units, decoded.size);
    // Over CR LF pairs to the first lone break, if any; a CR at the end counts as lone.
    const kernels::LoneBreak lone = kernels::FindLoneBreak(text.data(), text.size(), i);
    lineFeeds_ += lone.lineFeeds;
    i = lone.at;
    if (i == text.size()) {
        out.text = text;
    } else if (i + 1 == text.size() && text[i] == kCR && !last) {
        out.text = text; // its LF may start the next piece
        owedLF_ = true;
    } else {
        out.text = Copy(text, i, last, buffer);
    }
    units_ += static_cast<std::int64_t>(out.text.size());
    return out;
}

// One walk over the piece for the line ends asked for, which places the decoder's events on the
// way: each event, noted at its unit's place in `decoded`, moves to that unit's place in the text
// written and gets the line it is on.
LineEndMender::Mended LineEndMender::MendAsAsked(Decoded decoded, bool last, Buffer& buffer,
                                                 std::span<LossEvent> events)
{
    Mended out;
    out.base = units_;
    out.linesBefore = lineFeeds_;
    const std::u16string_view in(decoded.units, decoded.size);
    const std::size_t n = in.size();
    // A CR held from the last piece, and an LF for an unended last line, are the most it gains.
    char16_t* const begin = buffer.Room(n + 2);
    char16_t* o = begin;
    std::size_t next = 0; // the next event to place
    const auto placeUpTo = [&](std::size_t at) {
        for (; next < events.size() && static_cast<std::size_t>(events[next].position) <= at; ++next) {
            events[next].position = units_ + (o - begin);
            events[next].line = lineFeeds_ + 1;
        }
    };
    if (ends_ == LineEnds::Keep) {
        if (owedLF_ && (n != 0 || last)) {
            owedLF_ = false;
            *o++ = kCR;
            if (n == 0 || in[0] != kLF)
                ++lineFeeds_;
        }
        for (std::size_t i = 0; i < n; ++i) {
            placeUpTo(i);
            const char16_t c = in[i];
            if (c == kCR && i + 1 == n && !last) {
                owedLF_ = true; // its LF, if it has one, opens the next piece
                break;
            }
            *o++ = c;
            if (c == kLF || (c == kCR && (i + 1 == n || in[i + 1] != kLF)))
                ++lineFeeds_;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            placeUpTo(i);
            const char16_t c = in[i];
            const bool lfOfPair = owedLF_ && c == kLF;
            owedLF_ = c == kCR;
            if (lfOfPair)
                continue;
            *o++ = c == kCR ? kLF : c;
            if (c == kCR || c == kLF)
                ++lineFeeds_;
        }
        if (o != begin)
            lineOpen_ = o[-1] != kLF;
        if (last && lineOpen_) {
            *o++ = kLF;
            ++lineFeeds_;
        }
        if (last)
            owedLF_ = lineOpen_ = false;
    }
    placeUpTo(SIZE_MAX);
    out.text = {begin, static_cast<std::size_t>(o - begin)};
    units_ += static_cast<std::int64_t>(out.text.size());
    return out;
}

// The decoder noted its replacements at their place in `decoded` (before an owed LF was put in
// front of it): they move to their place in the mended text, and get their lines. Each lone CR
// and lone LF will gain a unit, and every break ends one line.
void LineEndMender::PlaceEvents(std::span<LossEvent> events, std::u16string_view decoded, bool owedAtStart,
                                bool inserted)
{
    std::size_t j = 0;
    std::int64_t gained = inserted ? 1 : 0;
    std::uint64_t breaks = inserted ? 1 : 0;
    for (LossEvent& e : events) {
        const auto at = static_cast<std::size_t>(e.position);
        for (; j < at && j < decoded.size(); ++j) {
            if (decoded[j] == kLF) {
                ++breaks;
                if (j > 0 ? decoded[j - 1] != kCR : !owedAtStart)
                    ++gained;
            } else if (decoded[j] == kCR && (j + 1 >= decoded.size() || decoded[j + 1] != kLF)) {
                ++breaks;
                ++gained;
            }
        }
        e.position = units_ + e.position + gained;
        e.line = lineFeeds_ + breaks + 1;
    }
}

// The text with its lone breaks made CR LF, from `i`, the first lone break, on.
std::u16string_view LineEndMender::Copy(std::u16string_view text, std::size_t i, bool last, Buffer& buffer)
{
    const std::size_t n = text.size();
    // Every character can become at most two (a lone LF).
    char16_t* const begin = buffer.Room(2 * n);
    char16_t* o = std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i), begin);
    while (i < n) {
        const std::size_t next = FindBreak(text, i);
        o = std::copy(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(next),
                      o);
        i = next;
        if (i == n)
            break;
        if (text[i] == kCR && i + 1 == n && !last) {
            *o++ = kCR;
            owedLF_ = true;
            break;
        }
        const bool pair = text[i] == kCR && i + 1 < n && text[i + 1] == kLF;
        *o++ = kCR;
        *o++ = kLF;
        ++lineFeeds_;
        i += pair ? 2 : 1;
    }
    return {begin, static_cast<std::size_t>(o - begin)};
}

} // namespace karvo
