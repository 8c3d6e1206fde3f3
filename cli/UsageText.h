#pragma once
// CLI11's words for bad usage, in the user's language where they are the usual ones (a value out
// of range, an option that needs or excludes another, words left over); CLI11's own otherwise.

#include <CLI/Error.hpp>

#include <string>

namespace karvo::cli {

std::string UsageText(const CLI::ParseError& error);

} // namespace karvo::cli
