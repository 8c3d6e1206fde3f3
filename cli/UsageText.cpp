#include "cli/UsageText.h"

#include "cli/Words.h"

#include <optional>
#include <string_view>
#include <utility>

namespace karvo::cli {

namespace {

// `text` cut around `middle` (its first), when it holds it between two words of something.
std::optional<std::pair<std::string, std::string>> Around(std::string_view text, std::string_view middle)
{
    const std::size_t at = text.find(middle);
    if (at == std::string_view::npos || at == 0 || at + middle.size() == text.size())
        return std::nullopt;
    return std::pair {std::string(text.substr(0, at)), std::string(text.substr(at + middle.size()))};
}

} // namespace

std::string UsageText(const CLI::ParseError& error)
{
    const std::string_view text = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        for (const auto& [start, count] : {std::pair {"The following argument was not expected: ", 1UL},
                                           std::pair {"The following arguments were not expected: ", 2UL}})
            if (text.starts_with(start))
                // TRANSLATORS: %s: the words of the command line that nothing takes
                return Printf(P_("unexpected argument: %s", "unexpected arguments: %s", count),
                              std::string(text.substr(std::string_view(start).size())).c_str());
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && text.ends_with(" is required"))
        // TRANSLATORS: %s: an option or argument that must be given
        return Printf(_("%s is required"), std::string(text.substr(0, text.size() - 12)).c_str());
    if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr)
        if (const auto parts = Around(text, " requires "))
            // TRANSLATORS: %s: an option given; %s: the option it cannot go without
            return Printf(_("%s requires %s"), parts->first.c_str(), parts->second.c_str());
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr)
        if (const auto parts = Around(text, " excludes "))
            // TRANSLATORS: %s and %s: two options that cannot be given together
            return Printf(_("%s excludes %s"), parts->first.c_str(), parts->second.c_str());
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // CLI::Range: "--item: Value 6 not in range -1 to 5".
        if (const auto option = Around(text, ": Value "))
            if (const auto value = Around(option->second, " not in range "))
                if (const auto range = Around(value->second, " to "))
                    // TRANSLATORS: %s: an option; %s: the value given; %s to %s: the values it takes
                    return Printf(_("%s: %s is not in the range %s to %s"), option->first.c_str(), value->first.c_str(),
                                  range->first.c_str(), range->second.c_str());
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr && text.starts_with("Could not convert: "))
        if (const auto parts = Around(text.substr(19), " = "))
            // TRANSLATORS: %s: an option; %s: the value given, which it cannot take
            return Printf(_("%s: \"%s\" is not a valid value"), parts->first.c_str(), parts->second.c_str());
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && text.ends_with(" missing"))
        if (const std::size_t colon = text.find(": "); colon != std::string_view::npos)
            // TRANSLATORS: %s: an option given without its value
            return Printf(_("%s: a value is missing"), std::string(text.substr(0, colon)).c_str());
    return std::string(text);
}

} // namespace karvo::cli
