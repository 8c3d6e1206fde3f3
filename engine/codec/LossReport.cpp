/*
 * Collects the losses that codecs note and turns them into the caller's report. Note() joins
 * surrogate halves noted one after the other into one character, holding a high one back in
 * pending_ until the next note or the end of its piece settles it, so Finish() has to run before a
 * log's counts and events are complete. AssignLines() has to fill in missing lines before
 * MergeLosses() copies them, as a line of 0 there means none.
 */
#include "engine/codec/LossReport.h"

#include "engine/io/Exceptions.h"
#include "engine/kernels/TextKernels.h"

#include <algorithm>
#include <utility>

namespace karvo {

namespace {

bool IsHigh(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLow(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

void LossLog::Note(LossKind kind, std::ptrdiff_t position, char32_t character, std::u16string_view became)
{
    LossEvent event {kind, base_ + position, line_, character, {}};
    if (kind != LossKind::Unmappable || !(IsHigh(character) || IsLow(character))) {
        // A high surrogate still waiting stands earlier in the text, so it is recorded first and
        // events stay in input order.
        Finish();
        event.became.assign(became);
        Record(std::move(event));
        return;
    }
    // Positions include base_, so a pair split between two pieces still joins once SetBase() has
    // moved on.
    if (IsLow(character) && pendingHigh_ && pending_.position + 1 == event.position) {
        pendingHigh_ = false;
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        pending_.character = 0x10000 + ((pending_.character - 0xD800) << 10) + (character - 0xDC00);
        pending_.became.append(became);
        Record(std::move(pending_));
        return;
    }
    Finish();
    event.became.assign(became);
    if (IsHigh(character)) {
        pending_ = std::move(event);
        pendingHigh_ = true;
        return;
    }
    event.kind = LossKind::Malformed;
    Record(std::move(event));
}

void LossLog::EndPiece(std::int64_t size)
{
    // A high surrogate on the last unit keeps waiting, as its partner may open the next piece:
    // with base_ 0 and size 5, position 3 is settled and position 4 waits.
    if (pendingHigh_ && pending_.position + 1 < base_ + size)
        Finish();
}

void LossLog::Finish()
{
    if (!pendingHigh_)
        return;
    pendingHigh_ = false;
    pending_.kind = LossKind::Malformed;
    Record(std::move(pending_));
}

void LossLog::Append(const LossLog& later, std::int64_t units, std::uint64_t lineFeeds)
{
    // The counts here stay untouched until the loop ends, so this is what stops a second event of
    // a new kind from passing as the first.
    bool seen[3] = {};
    for (const LossEvent& event : later.events) {
        const auto k = static_cast<std::size_t>(event.kind);
        // `later` kept its first few and the first of each kind: kept here by the same rule.
        if (events.size() < LossReport::kMaxPlaces || (counts[k] == 0 && !seen[k])) {
            LossEvent moved = event;
            moved.position += units;
            if (moved.line != 0)
                moved.line += lineFeeds;
            events.push_back(std::move(moved));
        }
        seen[k] = true;
    }
    // The events are only a selection, so the totals come from the counts.
    for (std::size_t k = 0; k < 3; ++k)
        counts[k] += later.counts[k];
}

void LossLog::Record(LossEvent event)
{
    const auto k = static_cast<std::size_t>(event.kind);
    ++counts[k];
    if (events.size() < LossReport::kMaxPlaces || counts[k] == 1)
        events.push_back(std::move(event));
}

void SettleLosses(const LossReport& found, LossReport* loss)
{
    if (loss == nullptr)
        return;
    const bool strict = loss->strict;
    *loss = found;
    loss->strict = strict;
    // The report is filled in before the throw, so a strict caller that catches the error can
    // still read it.
    if (strict && loss->Any())
        throw ELossError();
}

void MergeLosses(LossReport& report, const std::vector<const LossLog*>& logs)
{
    std::vector<LossEvent> all;
    for (const LossLog* log : logs) {
        report.unmappable += log->counts[0];
        report.bestFit += log->counts[1];
        report.malformed += log->counts[2];
        all.insert(all.end(), log->events.begin(), log->events.end());
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const LossEvent& a, const LossEvent& b) { return a.position < b.position; });
    for (const LossEvent& e : all) {
        std::uint64_t& first = report.firstLine[static_cast<int>(e.kind)];
        if (first == 0)
            first = e.line;
        if (report.places.size() < LossReport::kMaxPlaces)
            report.places.push_back({e.kind, e.line, e.character, e.became});
    }
}

void AssignLines(std::vector<LossEvent>& events, std::u16string_view text, std::int64_t base, std::uint64_t linesBefore,
                 bool loneCrs)
{
    // The count only moves forward, so events have to come in ascending position.
    std::size_t counted = 0;
    std::uint64_t lines = linesBefore;
    for (LossEvent& e : events) {
        if (e.line != 0)
            continue;
        const std::int64_t local =
            std::clamp<std::int64_t>(e.position - base, 0, static_cast<std::int64_t>(text.size()));
        const auto upTo = static_cast<std::size_t>(local);
        if (upTo > counted) {
            lines += kernels::CountLineFeeds(text.data() + counted, upTo - counted);
            // The LF of a CR LF is counted above, so its CR adds nothing: with base 0, an event at
            // position 3 of "a\r\nb" gets linesBefore + 2.
            for (std::size_t i = counted; loneCrs && i < upTo; ++i)
                lines += text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n') ? 1 : 0;
            counted = upTo;
        }
        e.line = lines + 1;
    }
}

} // namespace karvo
