#pragma once
// The window program's arguments: `karvo [FILE...]`, `karvo --help`, `karvo --version`. No Qt
// here, so that help and version need no display: main() reads them before it makes the
// application object, and once more after that object has taken out Qt's own options (-platform,
// -style and the like), when anything else that looks like an option is a mistake.

#include <span>
#include <string>
#include <vector>

namespace karvo {

struct CommandLine {
    bool help = false;    // -h, --help
    bool version = false; // --version
    // The arguments that are no option, in order, as bytes; every argument after "--" is one.
    std::vector<std::string> files;
    // The first argument that looks like an option and is none of these; empty when there is none.
    std::string unknownOption;
};

// `arguments`: argv without the program's name.
CommandLine ParseCommandLine(std::span<char* const> arguments);

} // namespace karvo
