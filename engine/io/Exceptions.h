#pragma once
// The failures the program raises. Each carries the exact text that the user is shown, in UTF-8;
// callers (the window, the command line) display what() and never build their own wording, or
// word a failure in the user's language from what it carries (FailureDetail).

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace karvo {

// What a failure is about, for a front end that words it in its own language. A failure raised
// with a message of its own carries none.
struct FailureDetail {
    std::string path {};         // the file, as the caller named it (not made absolute)
    int error = 0;               // the system's errno behind the failure; 0 when there is none
    std::string backup {};       // EWriteError: where the old content stays when it could not be put back
    int restoreError = 0;        // EWriteError: why it could not be put back (with backup)
    std::optional<int> index {}; // EStringListError: the index out of range; none for a duplicate
};

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    Exception(const std::string& message, FailureDetail detail)
        : std::runtime_error(message), detail_(std::make_shared<const FailureDetail>(std::move(detail)))
    {}

    // What the failure is about; nullptr when its message is all there is (a text of the caller's).
    const FailureDetail* Detail() const noexcept { return detail_.get(); }

private:
    // Shared, so that copying a failure (as throwing and catching may) never fails.
    std::shared_ptr<const FailureDetail> detail_;
};

// "リストのインデックスが範囲を超えています (%d)" (detail: index),
// "文字列リストに重複した文字列は追加できません" (detail: no index)
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// "ファイル %s は開けません。 %s " (detail: path, error)
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// "ファイル "%s" を作成できません。%s" (detail: path, error)
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// "ストリームへの書き込みエラー" (detail: path, error; backup and restoreError when the old content
// could not be put back)
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// "コード ページが無効です"
class EEncodingError : public Exception {
public:
    using Exception::Exception;
    EEncodingError() : Exception("コード ページが無効です", FailureDetail {}) {}
};

// "%s に書き込めません" (detail: path; the failure that stopped the write is nested in it)
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// "文字が失われるため出力しませんでした": a strict conversion lost characters (LossReport says
// which); nothing was written, an existing output file is as it was.
class ELossError : public Exception {
public:
    ELossError() : Exception("文字が失われるため出力しませんでした") {}
};

// "メモリが足りません": the work needed more memory than the system would give.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("メモリが足りません") {}
};

// "文字コードを判定できません": the code page of an input was to be guessed, and two code pages read
// it about equally well, into different text; the caller must name it. Code pages by number.
class EUncertainCodePage : public Exception {
public:
    EUncertainCodePage(int guessed, int other) : Exception("文字コードを判定できません"), guess(guessed), rival(other)
    {}
    int guess;
    int rival;
};

// Not a failure: the caller asked the work to stop through its progress callback. Nothing was
// written; an output file that existed is as it was.
class Cancelled : public Exception {
public:
    Cancelled() : Exception("変換を中止しました") {}
};

} // namespace karvo
