#pragma once
// Where a file handed to the program at its start goes (`karvo FILE`, a file manager's "Open
// with"): the input field of the tool it most likely is for, and, for the code conversion, the item
// that reads it when its code page is beyond doubt. No Qt here: it decides, the window applies.

#include <optional>
#include <string>
#include <string_view>

namespace karvo {

enum class Tool { Dictionary, Code };

struct FileRoute {
    Tool tool = Tool::Code;
    std::optional<int> codeItem; // the item to select; none: the selection stays as it is
};

// `head`: the first bytes of the file (kDetectBytes of them, or the whole file when `complete`).
// The dictionary conversion takes it when each of its first lines that are not empty (eight at
// most) holds a TAB; any other file goes to the code conversion. Its item is chosen when the file
// can be read by only one of the items' source code pages: a UTF-16LE byte-order mark, a JIS escape
// sequence, or bytes that are neither UTF-8 nor UTF-16 (no zero byte) nor EUC-JP, and so surely
// Shift-JIS. The item
// selected now (`currentItem`, -1 for none) stays when it reads that code page; else the one that
// reads it and writes what the current one writes; else the first that reads it.
FileRoute RouteFile(std::string_view head, bool complete, int currentItem);

// The same for a named file. A name that is not a regular file that can be read goes to the code
// conversion with the item unchanged, where converting it says what is wrong.
FileRoute RouteFile(const std::string& fileName, int currentItem);

} // namespace karvo
