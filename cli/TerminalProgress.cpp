/*
 * Redraws a single status line on stderr as progress callbacks arrive, and erases it on request or
 * on destruction. The callback captures this object, and shown_ tells whether there is a line to
 * erase.
 */
#include "cli/TerminalProgress.h"

#include <cstdio>

#include <unistd.h>

namespace karvo::cli {

namespace {
constexpr auto kQuietPeriod = std::chrono::seconds(1);
}

TerminalProgress::TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now())
{}

TerminalProgress::~TerminalProgress()
{
    Clear();
}

ProgressFn TerminalProgress::Callback()
{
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
    // Returning before the last values are stored lets the same percentage still be drawn once the
    // period is over.
    if (std::chrono::steady_clock::now() - start_ < kQuietPeriod)
        return;
    lastPhase_.assign(phase);
    lastPercent_ = percent;
    std::fprintf(stderr, "\r\x1b[K%.*s %3d%%", static_cast<int>(phase.size()), phase.data(), percent);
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
