#pragma once
// The report that karvo-cli prints after a conversion that lost characters.

#include "engine/codec/LossReport.h"

#include <string>

namespace karvo::cli {

// One line a kind of loss that occurred, each starting with `prefix` ("karvo-cli: " and, with
// several files, the input's name), in the user's language, e.g. `3 characters could not be written in Shift-JIS and
// became "?"`; then the first places, one a line: `  line 12: U+301C 〜 -> ?`. Empty without loss.
std::string LossMessage(const LossReport& report, const std::string& prefix);

} // namespace karvo::cli
