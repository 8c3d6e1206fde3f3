#pragma once
// The dictionary conversion without sorting, as a stream: without sorting every output line
// depends only on its input line, or with merging on its run of equal headwords, so the input's
// bytes can go in a piece at a time (cut anywhere) and the output's bytes come out as soon as they
// are known. The bytes are exactly those of loading the whole file, converting it and saving the
// result. Sorting collects the converted lines here first, as the ANSI code page's bytes.

#include "engine/codec/CodePage.h"
#include "engine/codec/LossReport.h"
#include "engine/dictionary/LineStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace karvo {

class TabStreamConverter {
public:
    // `source`: the input's code page, whose own byte-order mark alone is skipped; none: the
    // code page of the byte-order mark the input opens with, else the ANSI code page (as a load
    // that names no encoding). EEncodingError for a code page the table lacks.
    explicit TabStreamConverter(bool merge, std::optional<CodePage> source = std::nullopt);
    ~TabStreamConverter();
    TabStreamConverter(const TabStreamConverter&) = delete;
    TabStreamConverter& operator=(const TabStreamConverter&) = delete;

    // Feeds the next bytes of the input (`last`: the input ends with them); `sink` receives the
    // output's next bytes, if any.
    void Feed(std::string_view bytes, bool last, const std::function<void(std::string_view)>& sink);

    // For sorting first: while set, the input's lines are converted (reduced, TABs made the
    // separator) and appended to `lines` instead of being written, as WriteReducedLine writes them.
    void CollectLines(LineStore* lines);
    // Hands what is written so far to `sink`; with `last` the output is ended first.
    void Flush(bool last, const std::function<void(std::string_view)>& sink);

    // What the input has lost so far (target: the ANSI code page); complete after the last piece.
    LossReport Losses() const;
    // Fills `loss`, if any, with Losses(); throws ELossError when it asks to be strict and
    // something was lost. For callers to run before they commit the output.
    void SettleLosses(LossReport* loss) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace karvo
