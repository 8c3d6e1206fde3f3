/*
 * Draws the engine's progress reports on a single stderr line. Callback wraps Show, which redraws
 * that line in place. Clear erases it, and the destructor calls Clear so that no line is left
 * behind.
 */
#include "cli/TerminalProgress.h"

#include "cli/Words.h"

#include <cstdio>

#include <unistd.h>

namespace karvo::cli {

namespace {

constexpr auto kQuietPeriod = std::chrono::seconds(1);

// The engine's phases, in the user's language.
const char* PhaseText(std::string_view phase)
{
    // TRANSLATORS: the phases of a conversion, shown with its progress as "converting  42%"
    static constexpr const char* kPhases[] = {N_("reading"), N_("converting"), N_("sorting"), N_("merging"),
                                              N_("writing")};
    for (const char* known : kPhases)
        if (phase == known)
            return _(known);
    // A phase not in the list is shown as converting.
    return _("converting");
}

} // namespace

TerminalProgress::TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now())
{}

TerminalProgress::~TerminalProgress()
{
    Clear();
}

ProgressFn TerminalProgress::Callback()
{
    // Without a terminal the engine gets an empty function, and Show is never reached.
    if (!enabled_)
        return {};
    return [this](std::string_view phase, int percent) {
        Show(phase, percent);
        return true;
    };
}

void TerminalProgress::Show(std::string_view phase, int percent)
{
    if (percent == lastPercent_ && phase == lastPhase_)
        return;
    // Returns before the report is remembered, so the same one coming again after the quiet period
    // is still drawn.
    if (std::chrono::steady_clock::now() - start_ < kQuietPeriod)
        return;
    lastPhase_.assign(phase);
    lastPercent_ = percent;
    std::fprintf(stderr, "\r\x1b[K%s %3d%%", PhaseText(phase), percent);
    std::fflush(stderr);
    shown_ = true;
}

void TerminalProgress::Clear()
{
    if (!shown_)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace karvo::cli
