#pragma once
// The phases a conversion goes through, each weighted by its share of the whole time, so that one
// bar runs from 0 to 100 % across them all. The weights are measured (bench/phase_shares).

#include <string_view>
#include <vector>

namespace karvo {

class ProgressPlan {
public:
    struct Phase {
        std::string_view name; // the engine's word
        int weight;            // of 100 for the whole conversion
    };

    // One phase taking all the time: what a plan without phases of its own does.
    ProgressPlan();
    explicit ProgressPlan(std::vector<Phase> phases) : phases_(std::move(phases)) {}

    static ProgressPlan Dictionary(bool sort, bool merge);
    static ProgressPlan Code();

    // How far the whole conversion has come, 0 to 1000, at `percent` of `phase`; -1 for a phase
    // the plan does not know.
    int Permille(std::string_view phase, int percent) const;

private:
    std::vector<Phase> phases_;
};

} // namespace karvo
