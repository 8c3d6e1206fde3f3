#include "app/ProgressPlan.h"

#include <algorithm>

namespace karvo {

// Shares of the time, measured by bench/phase_shares on dictionaries of 1 and 4 million lines
// (59 and 236 MB, from bench/gen_dictionary.py), each choice in 5 to 9 rounds, medians, rounded:
//   sorted, merged: reading .29-.49, converting .005, sorting .20-.40, merging .20-.33, writing .01-.03
//   sorted:         reading .29-.37, converting .005, sorting .30-.44, writing .27-.33
//   not sorted:     converting .94-.97, writing (the commit) .03-.06
// Reading whole before converting ("reading" without sorting) only happens when the output is
// the input; it is short beside the rest. The code conversion reports "converting" alone.

ProgressPlan::ProgressPlan() : phases_ {{"converting", 100}} {}

ProgressPlan ProgressPlan::Dictionary(bool sort, bool merge)
{
    if (sort && merge)
        return ProgressPlan({{"reading", 35}, {"converting", 1}, {"sorting", 30}, {"merging", 30}, {"writing", 4}});
    if (sort)
        return ProgressPlan({{"reading", 33}, {"converting", 1}, {"sorting", 36}, {"writing", 30}});
    return ProgressPlan({{"reading", 0}, {"converting", 95}, {"writing", 5}});
}

ProgressPlan ProgressPlan::Code()
{
    return ProgressPlan({{"converting", 100}});
}

int ProgressPlan::Permille(std::string_view phase, int percent) const
{
    int total = 0;
    for (const Phase& p : phases_)
        total += p.weight;
    if (total == 0)
        return 0;
    int before = 0;
    for (const Phase& p : phases_) {
        if (p.name == phase)
            return (before * 1000 + p.weight * 10 * std::clamp(percent, 0, 100)) / total;
        before += p.weight;
    }
    return -1;
}

} // namespace karvo
