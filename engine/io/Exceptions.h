#pragma once
// The failures the program raises. Each carries the exact text that the user is shown, in UTF-8;
// callers (the window, the command line) display what() and never build their own wording.

#include <stdexcept>
#include <string>

namespace karvo {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "リストのインデックスが範囲を超えています (%d)"
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// "ファイル %s は開けません。 %s "
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// "ファイル "%s" を作成できません。%s"
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// "ストリームへの書き込みエラー"
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// "コード ページが無効です"
class EEncodingError : public Exception {
public:
    using Exception::Exception;
};

// "%s に書き込めません"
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
