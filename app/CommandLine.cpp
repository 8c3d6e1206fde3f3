/*
 * Sorts the arguments in a single pass into names, known options and the first unknown option; it
 * prints nothing and never fails, so acting on the result is left to the caller.
 */
#include "app/CommandLine.h"

#include <string_view>

namespace karvo {

CommandLine ParseCommandLine(std::span<char* const> arguments)
{
    CommandLine line;
    // Once "--" sets this, even "--help" or a second "--" is taken as a name.
    bool optionsEnded = false;
    for (const char* argument : arguments) {
        const std::string_view text = argument;
        // A lone "-" is a name, as it is to most programs.
        if (optionsEnded || text.size() < 2 || text.front() != '-')
            line.files.emplace_back(text);
        else if (text == "--")
            optionsEnded = true;
        else if (text == "-h" || text == "--help")
            line.help = true;
        else if (text == "--version")
            line.version = true;
        else if (line.unknownOption.empty())
            line.unknownOption = text;
    }
    return line;
}

} // namespace karvo
