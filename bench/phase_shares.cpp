// How the time of one dictionary conversion divides among its phases (reading, converting,
// sorting, merging, writing), for each choice of sorting and merging: the weights of the window's
// one progress bar come from this. Each conversion runs in rounds, the choices taking turns, file
// to file as the window runs it; a phase lasts from its first report to the next phase's first.
//   phase_shares <dictionary> [rounds]     (python3 bench/gen_dictionary.py makes one)

#include "engine/dictionary/TabConversion.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Each phase's share of one run, in the order the phases came.
std::vector<std::pair<std::string, double>> OneRun(const std::string& input, const std::string& output, bool sort,
                                                   bool merge)
{
    std::vector<std::pair<std::string, Clock::time_point>> starts;
    const karvo::ProgressFn progress = [&starts](std::string_view phase, int) {
        if (starts.empty() || starts.back().first != phase)
            starts.emplace_back(std::string(phase), Clock::now());
        return true;
    };
    const Clock::time_point begin = Clock::now();
    karvo::TabConverter converter;
    converter.Convert(input, output, sort, merge, progress);
    const Clock::time_point end = Clock::now();
    const double total = std::chrono::duration<double>(end - begin).count();
    std::vector<std::pair<std::string, double>> shares;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const Clock::time_point from = i == 0 ? begin : starts[i].second;
        const Clock::time_point to = i + 1 < starts.size() ? starts[i + 1].second : end;
        shares.emplace_back(starts[i].first, std::chrono::duration<double>(to - from).count() / total);
    }
    return shares;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <dictionary> [rounds]\n", argv[0]);
        return 2;
    }
    const std::string input = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string output = input + ".phase-shares.out";
    struct Choice {
        const char* name;
        bool sort;
        bool merge;
    };
    const Choice choices[] = {
        {"sorted, merged", true, true}, {"sorted", true, false}, {"merged", false, true}, {"as it is", false, false}};
    // By choice, the phases in their order, each with its shares over the rounds.
    std::map<std::string, std::vector<std::pair<std::string, std::vector<double>>>> seen;
    for (int round = 0; round < rounds; ++round) {
        for (const Choice& choice : choices) {
            ::sync();
            const auto shares = OneRun(input, output, choice.sort, choice.merge);
            auto& phases = seen[choice.name];
            if (phases.empty())
                for (const auto& [phase, share] : shares)
                    phases.emplace_back(phase, std::vector<double>());
            for (std::size_t i = 0; i < shares.size() && i < phases.size(); ++i)
                phases[i].second.push_back(shares[i].second);
        }
    }
    ::unlink(output.c_str());
    for (const Choice& choice : choices) {
        std::printf("%s:", choice.name);
        for (auto& [phase, shares] : seen[choice.name]) {
            std::sort(shares.begin(), shares.end());
            std::printf("  %s %.3f", phase.c_str(), shares[shares.size() / 2]); // the median
        }
        std::printf("\n");
    }
    return 0;
}
