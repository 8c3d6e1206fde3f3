#pragma once
// The character-code conversion: a text file read in one encoding is written in another. It
// streams, so files of any size convert in bounded memory, and the bytes written are exactly
// those of one whole load and one whole save.

#include "engine/Progress.h"

#include <string>

namespace karvo {

// The code pages that the window's item (0..5, or -1 for none selected) reads and writes.
struct CodePagePair {
    int source;
    int target;
};
CodePagePair CodePagesForItem(int itemIndex);

// Converts file to file. Returns false, having done nothing, when the input does not exist; true
// when the output has been written. Throws EEncodingError, EFOpenError, EFCreateError, EWriteError.
bool CodeConvert(const std::string& inputName, const std::string& outputName, int itemIndex,
                 const ProgressFn& progress = {});
bool CodeConvert(const std::string& inputName, const std::string& outputName, int sourceCodePage,
                 int targetCodePage, const ProgressFn& progress = {});

} // namespace karvo
