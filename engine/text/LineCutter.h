#pragma once
// Where lines end, in one place: CR, LF and CR LF each end a line, and a text that ends with a
// break has no further, empty line. Text may arrive in pieces cut anywhere, between the CR and
// the LF of a pair too. Loading a list, both stream converters and the settings reader cut their
// text here.

#include "engine/codec/LossReport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace karvo {

// The position of the first CR or LF in s[from, n), or n.
std::size_t FindLineBreak(const char16_t* s, std::size_t n, std::size_t from);

// How many lines cutting `text` whole gives.
std::size_t CountLines(std::u16string_view text);

class LineCutter {
public:
    // Hands each line that ends in `piece` to `line` (a view, valid during the call only). The
    // start of a line whose end has not arrived is kept until it does.
    template <class OnLine>
    void Feed(std::u16string_view piece, OnLine&& line)
    {
        FeedParts(piece, [&](std::u16string_view units, std::uint64_t start, bool ends) {
            if (partial_.empty() && ends) {
                lineStart_ = start;
                line(units);
                return;
            }
            if (partial_.empty())
                partialStart_ = start;
            partial_.append(units);
            if (ends) {
                lineStart_ = partialStart_;
                line(std::u16string_view(partial_));
                partial_.clear();
            }
        });
    }

    // The end of the text: an unended last line is handed on.
    template <class OnLine>
    void Finish(OnLine&& line)
    {
        if (open_) {
            lineStart_ = partialStart_;
            line(std::u16string_view(partial_));
        }
        partial_.clear();
        open_ = false;
        skipLf_ = false;
    }

    // Where the line being handed on starts, counted in units of all the text fed so far; for
    // callers that place events of the text on their lines.
    std::uint64_t LineStart() const { return lineStart_; }

    // The same cut without holding a line whose end has not arrived: `part(units, start, ends)`
    // receives the text of each line as it comes, `start` counted as LineStart() is, `ends` true
    // when the line ends after `units`. A line may come in several parts; an empty line comes as
    // one empty part that ends it.
    template <class OnPart>
    void FeedParts(std::u16string_view piece, OnPart&& part)
    {
        const char16_t* const s = piece.data();
        const std::size_t n = piece.size();
        const std::uint64_t pieceStart = fed_;
        fed_ += n;
        std::size_t start = 0;
        if (skipLf_ && n > 0) {
            skipLf_ = false;
            if (s[0] == u'\n')
                start = 1;
        }
        for (;;) {
            const std::size_t end = FindLineBreak(s, n, start);
            if (end == n)
                break;
            part(std::u16string_view(s + start, end - start), pieceStart + start, true);
            open_ = false;
            start = end + 1;
            if (s[end] == u'\r') {
                if (start == n)
                    skipLf_ = true;
                else if (s[start] == u'\n')
                    ++start;
            }
        }
        if (start < n) {
            part(std::u16string_view(s + start, n - start), pieceStart + start, false);
            open_ = true;
        }
    }

    // The end of the text for FeedParts: an unended last line gets its end.
    template <class OnPart>
    void FinishParts(OnPart&& part)
    {
        if (open_)
            part(std::u16string_view(), fed_, true);
        open_ = false;
        skipLf_ = false;
    }

    // Whether a line's start is waiting for its end.
    bool LineOpen() const { return open_; }

    // For FeedParts, after a caller has cut the first `fed` units of the text itself: whether a
    // line is open there, and whether they end with a CR whose LF may open the next piece.
    void ContinueParts(std::uint64_t fed, bool lineOpen, bool afterCr)
    {
        fed_ = fed;
        open_ = lineOpen;
        skipLf_ = afterCr;
    }

private:
    std::u16string partial_;         // the start of a line whose end has not arrived yet
    bool open_ = false;              // a line has started and not ended
    bool skipLf_ = false;            // the last piece ended with a CR: an LF opening the next belongs to it
    std::uint64_t fed_ = 0;          // units fed so far
    std::uint64_t partialStart_ = 0; // where partial_ starts in the text
    std::uint64_t lineStart_ = 0;    // where the line being handed on starts
};

// How a code conversion ends the lines it writes.
enum class LineEnds {
    CrLf, // every line by CR LF, the last one too: what a save of the lines writes (the window's)
    Lf,   // every line by LF, the last one too
    Keep, // every line as it came (CR LF, LF or CR), and a last line without an end stays so
};

// The text with every line ended by CR LF, streamed: what cutting a text into lines and saving
// each with CR LF gives, for a conversion that does not need the lines themselves. Every lone CR
// and lone LF becomes CR LF, and an unended last line gains one. Text that is so already (the
// usual case) passes as it is; only a piece with a lone break is copied. Or, as asked, every
// break made LF and an unended last line given one; or every break kept as it is.
class LineEndMender {
public:
    explicit LineEndMender(LineEnds ends = LineEnds::CrLf) : ends_(ends) {}

    // Where a mended piece's copy goes: one per piece in flight, as the piece is read on another
    // thread while the next is mended. Also where a piece is decoded to.
    struct Buffer {
        std::unique_ptr<char16_t[]> units;
        std::size_t capacity = 0;

        // Room for `n` units, not filled with anything: what was there is gone.
        char16_t* Room(std::size_t n)
        {
            if (n > capacity) {
                units = std::make_unique_for_overwrite<char16_t[]>(n);
                capacity = n;
            }
            return units.get();
        }
    };
    // A decoded piece in the caller's buffer, with room for one more unit before it and two after
    // it, which the mending may take.
    struct Decoded {
        char16_t* units;
        std::size_t size;
    };
    static constexpr std::size_t kRoomBefore = 1;
    static constexpr std::size_t kRoomAfter = 2;
    struct Mended {
        std::u16string_view text;      // in `decoded` or in the buffer
        std::int64_t base = 0;         // units of mended text before this piece
        std::uint64_t linesBefore = 0; // line feeds of mended text before this piece (see LineFeeds)
    };

    // Mends the next piece of text, `decoded` (which may gain an LF in front, owed by the last
    // piece, and the final CR LF, in the room around it), `last` ending the text. `events`: what
    // the decoder noted at their positions in `decoded` as given; they move to their positions in
    // the mended text and are given their lines.
    Mended Mend(Decoded decoded, bool last, Buffer& buffer, std::span<LossEvent> events);

    // Takes text that needs no mending as it stands, past Mend: `units` units, every line ended by
    // CR LF (`lineFeeds` of them), the last one too. Only where nothing is owed from before.
    void Pass(std::size_t units, std::uint64_t lineFeeds)
    {
        units_ += static_cast<std::int64_t>(units);
        lineFeeds_ += lineFeeds;
        lineOpen_ = false;
    }

    // The mended text so far: its units, and its line feeds; with LineEnds::Keep its line breaks,
    // a lone CR counted as one. A kept CR at the end of a piece that is not the last is held back
    // to open the next, so that no piece but the last ends between the CR and the LF of a pair.
    std::int64_t Units() const { return units_; }
    std::uint64_t LineFeeds() const { return lineFeeds_; }
    LineEnds Ends() const { return ends_; }

private:
    // Mend for LineEnds::Lf and LineEnds::Keep, always into `buffer`.
    Mended MendAsAsked(Decoded decoded, bool last, Buffer& buffer, std::span<LossEvent> events);
    void PlaceEvents(std::span<LossEvent> events, std::u16string_view decoded, bool owedAtStart, bool inserted);
    std::u16string_view Copy(std::u16string_view text, std::size_t i, bool last, Buffer& buffer);

    LineEnds ends_;
    bool owedLF_ = false;         // the text so far ends with a CR whose LF is not in it yet (CrLf);
                                  // Lf: an LF opening the next piece is that CR's; Keep: the CR is held
    bool lineOpen_ = false;       // characters came since the last line break
    std::int64_t units_ = 0;      // the mended text's units so far
    std::uint64_t lineFeeds_ = 0; // the mended text's line feeds so far
};

} // namespace karvo
