#pragma once
// What a conversion could not carry over unchanged: characters the target cannot hold (written as
// "?"), characters written as a similar one (best fit), and malformed input replaced by the
// decoder. The counts are complete; the places are the first few, in the order of the input.

#include "engine/codec/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace karvo {

enum class LossKind : std::uint8_t {
    Unmappable, // the target has no such character: written as "?"
    BestFit,    // written as a similar character
    Malformed,  // input bytes that make no character (or a lone surrogate): replaced
};

// Where a malformed input sequence stood: it has no character of its own.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

struct LossPlace {
    LossKind kind = LossKind::Unmappable;
    std::uint64_t line = 0;            // 1-based, in the input
    char32_t character = kNoCharacter; // the input's character (a lone surrogate as itself)
    std::u16string became;             // what the output holds in its place

    friend bool operator==(const LossPlace&, const LossPlace&) = default;
};

struct LossReport {
    static constexpr std::size_t kMaxPlaces = 10;

    // Set by the caller before the conversion: when anything is lost, the output is not written
    // (an existing file is left as it was) and the conversion throws ELossError.
    bool strict = false;

    CodePage targetCodePage {}; // none (0) until a conversion fills the report
    std::uint64_t unmappable = 0;
    std::uint64_t bestFit = 0;
    std::uint64_t malformed = 0;
    std::vector<LossPlace> places;   // the first kMaxPlaces, in input order
    std::uint64_t firstLine[3] = {}; // by LossKind: the line of the first of its kind, 0 if none
    // The UTF-16 code units of the text converted (line ends as written): how much there was to
    // lose. 0 when not counted.
    std::uint64_t units = 0;

    std::uint64_t Count(LossKind kind) const
    {
        return kind == LossKind::Unmappable ? unmappable : kind == LossKind::BestFit ? bestFit : malformed;
    }
    std::uint64_t FirstLine(LossKind kind) const { return firstLine[static_cast<int>(kind)]; }
    bool Any() const { return unmappable + bestFit + malformed != 0; }
};

// A loss as a codec meets it, before the conversion knows its line.
struct LossEvent {
    LossKind kind;
    std::int64_t position; // in UTF-16 units of the text between decoder and encoder
    std::uint64_t line;    // 0 until known
    char32_t character;
    std::u16string became;
};

// What one codec (or one step of a conversion) records while it runs. Counting is all a loss
// costs once the first places are known; a codec calls Note() only on its slow paths.
class LossLog {
public:
    // Positions passed to Note() are relative to this (the start of the current piece).
    void SetBase(std::int64_t base) { base_ = base; }
    // The line recorded with the next notes; 0 when the caller finds lines afterwards.
    void SetLine(std::uint64_t line) { line_ = line; }

    // A unit of the text that became `became`. Surrogates are judged per unit by the byte codecs,
    // so a pair noted one unit after the other is recorded as one character, and a surrogate
    // without its partner as malformed input.
    void Note(LossKind kind, std::ptrdiff_t position, char32_t character, std::u16string_view became);
    // Ends a piece of `size` units: a high surrogate noted before its last unit had no partner.
    void EndPiece(std::int64_t size);
    // Ends the text.
    void Finish();
    // Takes in what `later` recorded for the text that follows the text recorded here, which
    // held `units` units and `lineFeeds` line feeds; `later` has no surrogate waiting.
    void Append(const LossLog& later, std::int64_t units, std::uint64_t lineFeeds);

    std::uint64_t counts[3] = {};
    std::vector<LossEvent> events; // the first kMaxPlaces, and the first of each kind

private:
    void Record(LossEvent event);

    std::int64_t base_ = 0;
    std::uint64_t line_ = 0;
    bool pendingHigh_ = false; // a surrogate pair's first half, waiting for its second
    LossEvent pending_ {};
};

// The first line of each kind and the first places of the logs together.
void MergeLosses(LossReport& report, const std::vector<const LossLog*>& logs);

// Hands what a conversion `found` to the caller's `loss`, if any, keeping the caller's `strict`;
// throws ELossError when the caller is strict and something was lost.
void SettleLosses(const LossReport& found, LossReport* loss);

// Each event without a line yet whose position lies before the end of `text` (which starts at
// `base`) gets 1 + `linesBefore` + the line feeds before it in `text`; with `loneCrs`, + its line
// breaks, a CR not followed by an LF (or ending `text`) counted as one.
void AssignLines(std::vector<LossEvent>& events, std::u16string_view text, std::int64_t base, std::uint64_t linesBefore,
                 bool loneCrs = false);

} // namespace karvo
