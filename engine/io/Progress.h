#pragma once
// How a long conversion tells its caller how far it has come, and how the caller asks it to stop.
// The engine never prints anything; the command line draws this on a terminal, the window in its
// progress dialog.

#include "engine/io/Exceptions.h"
#include "engine/io/Stop.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace karvo {

// phase: a short English word ("reading", "converting", "sorting", "merging", "writing");
// percent: 0 to 100 within that phase. Returns true to go on, false to ask for a stop: the work
// then ends at once by throwing Cancelled, having removed what it wrote and left an existing
// output file as it was. Called on the thread that started the work.
using ProgressFn = std::function<bool(std::string_view phase, int percent)>;

// Reports to `progress`, if any, and throws Cancelled when it asks for a stop or the work has
// been asked to stop from outside (Stop.h).
inline void ReportProgress(const ProgressFn& progress, std::string_view phase, int percent)
{
    ThrowIfStopRequested();
    if (progress && !progress(phase, percent))
        throw Cancelled();
}

// The last report of work that is already done (its output committed): a stop asked now comes
// too late and is not acted on.
inline void ReportFinished(const ProgressFn& progress, std::string_view phase)
{
    if (progress)
        progress(phase, 100);
}

// One phase's progress from a count of work done, reported at most once per percent.
class PhaseProgress {
public:
    PhaseProgress(const ProgressFn& progress, std::string_view phase, std::size_t total)
        : progress_(progress), phase_(phase), total_(total)
    {
        ReportProgress(progress_, phase_, 0);
    }
    void Step(std::size_t done)
    {
        if (!progress_ || total_ == 0 || done < next_)
            return;
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent > reported_ && percent < 100) {
            reported_ = percent;
            ReportProgress(progress_, phase_, percent);
        }
        next_ = (static_cast<std::size_t>(reported_) + 1) * total_ / 100;
    }
    void Done() { ReportProgress(progress_, phase_, 100); }

private:
    const ProgressFn& progress_;
    std::string_view phase_;
    std::size_t total_;
    std::size_t next_ = 0;
    int reported_ = 0;
};

} // namespace karvo
