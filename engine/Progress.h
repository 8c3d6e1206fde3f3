#pragma once
// How a long conversion tells its caller how far it has come. The engine never prints anything;
// the command line draws this on a terminal, the window ignores it.

#include <functional>
#include <string_view>

namespace karvo {

// phase: a short English word ("reading", "converting", "sorting", "merging", "writing");
// percent: 0 to 100 within that phase.
using ProgressFn = std::function<void(std::string_view phase, int percent)>;

} // namespace karvo
