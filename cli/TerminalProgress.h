#pragma once
// Progress of a long conversion, drawn on stderr as "phase  NN%" — only when stderr is a terminal
// and the work has already taken about a second, so pipes, logs and quick runs stay silent.

#include "engine/io/Progress.h"

#include <chrono>
#include <string>
#include <string_view>

namespace karvo::cli {

class TerminalProgress {
public:
    TerminalProgress();
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // The callback to hand to the engine; valid while this object lives.
    ProgressFn Callback();
    // Erases the progress line, if one is shown, so that a message can follow on a clean line.
    void Clear();

private:
    void Show(std::string_view phase, int percent);

    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::string lastPhase_;
    int lastPercent_ = -1;
};

} // namespace karvo::cli
