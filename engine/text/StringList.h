#pragma once
// TStringList: the ordered list of UTF-16 strings on which all line processing rests, with the
// Japanese, locale-aware comparison of Windows and its (unstable) quicksort, and the text-file
// attributes used when a list is loaded from or saved to a file.

#include "engine/codec/Encoding.h"
#include "engine/io/Progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karvo {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    // --- lines (StringList.cpp) ---
    int Count() const { return static_cast<int>(items_.size()); }
    // EStringListError "リストのインデックスが範囲を超えています (%d)" outside 0..Count-1.
    const std::u16string& Strings(int index) const;
    int Add(std::u16string s);
    void Delete(int index);
    void Clear();
    void Assign(const TStringList& source);
    // Reserves room for n lines; no other effect.
    void Reserve(int n);
    // Moves every line out, leaving the list empty (settings and attributes kept) and its storage
    // released: for callers that consume a big list line by line.
    std::vector<std::u16string> TakeLines()
    {
        std::vector<std::u16string> lines;
        lines.swap(items_);
        return lines;
    }
    // Replaces the lines by `lines`, taken over as they are: the same as Clear and then Add of
    // each line in turn.
    void SetLines(std::vector<std::u16string> lines)
    {
        Clear();
        if (sorted_) {
            for (auto& line : lines)
                Add(std::move(line));
        } else {
            items_ = std::move(lines);
        }
    }
    // The same result as Assign(source), but the lines are taken over instead of copied; `source`
    // is left without lines.
    void AssignTaking(TStringList& source)
    {
        if (&source == this)
            return;
        std::vector<std::u16string> lines = source.TakeLines();
        Assign(source);
        items_ = std::move(lines);
    }

    bool Sorted() const { return sorted_; }
    // Sorting reports its progress as the phase "sorting" and stops (Cancelled) when asked to.
    void SetSorted(bool value, const ProgressFn& progress = {});
    // `workers`: the threads a big sort may use, 0 for one per core. Every number gives the same
    // order, the one of the single-threaded steps.
    void Sort(const ProgressFn& progress = {}, int workers = 0);
    // -1, 0 or 1 as s1 sorts before, with or after s2 (Windows' ja-JP order).
    int CompareStrings(std::u16string_view s1, std::u16string_view s2) const;

    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value) { caseSensitive_ = value; }
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }

    // --- text-file attributes and files (TextFile.cpp) ---
    // The encoding of the last load; none until the first load.
    const TEncoding* Encoding() const { return encoding_ ? &*encoding_ : nullptr; }
    const TEncoding& DefaultEncoding() const { return defaultEncoding_ ? *defaultEncoding_ : TEncoding::GetDefault(); }
    bool WriteBOM() const { return writeBOM_; }
    const std::u16string& LineBreak() const { return lineBreak_; }

    // Every line followed by LineBreak.
    std::u16string Text() const;
    // Replaces the lines by those of `text`, split at CR, LF and CR LF.
    void SetText(std::u16string_view text);

    // Loads a whole file; the encoding comes from the byte-order mark, else DefaultEncoding.
    void LoadFromFile(const std::string& fileName);
    // Loads a whole file in `encoding`, skipping only that encoding's own mark.
    void LoadFromFile(const std::string& fileName, const TEncoding& encoding);
    // The same from bytes already in memory (standard input, tests).
    void LoadFromBytes(std::string_view bytes);
    void LoadFromBytes(std::string_view bytes, const TEncoding& encoding);

    // Saves in Encoding (or DefaultEncoding when there is none), mark first when WriteBOM.
    void SaveToFile(const std::string& fileName) const;
    void SaveToFile(const std::string& fileName, const TEncoding& encoding) const;
    // The exact bytes a save would write.
    std::string SaveToBytes() const;
    std::string SaveToBytes(const TEncoding& encoding) const;

private:
    // Sets the encoding and replaces the lines by those of `bytes` (its mark already skipped).
    void LoadDecoded(std::string_view bytes, const TEncoding& encoding);

    std::vector<std::u16string> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;

    std::optional<TEncoding> encoding_;
    std::optional<TEncoding> defaultEncoding_; // none: the system ANSI encoding
    bool writeBOM_ = true;
    std::u16string lineBreak_ = u"\r\n";
};

// True when `fileName` names an existing file that is not a directory (links followed).
bool FileExists(const std::string& fileName);

} // namespace karvo
