#pragma once
// The dictionary conversion: a tab-separated word list becomes lines "headword /// translation",
// optionally sorted in Windows' Japanese order and with runs of one headword merged.

#include "engine/Progress.h"
#include "engine/StringList.h"

#include <string>

namespace karvo {

class TabConverter {
public:
    // The whole conversion from file to file. sortIndex / mergeIndex are the window's choices:
    // 0 sorts / merges, any other value (-1 included) keeps the order / every line.
    // Returns false, having done nothing, when the input file does not exist; true when the
    // output has been written. Failures of loading and saving are thrown.
    bool Convert(const std::string& inputName, const std::string& outputName, int sortIndex, int mergeIndex,
                 const ProgressFn& progress = {});

    // The steps after loading: StrListTmp1 (already loaded) -> StrListTmp3 (ready to save).
    void ConvertLoadedLines(bool sort, bool merge, const ProgressFn& progress = {});

    // The working lists, kept between runs only as scratch space.
    TStringList StrListTmp1; // the input's lines
    TStringList StrListTmp2; // converted lines, sorted when asked
    TStringList StrListTmp3; // output lines
    TStringList StrListYomi;    // headwords of the pending group
    TStringList StrListYaku;    // translations of the pending group
    TStringList StrListYakuAll; // distinct translations of the group being written
};

} // namespace karvo
