#pragma once
// TEncoding: a code page with its byte-order mark and its two conversions. A value type: copies
// are cheap and equal, so a list that "keeps a copy of its own" simply holds one.

#include "engine/codec/Codec.h"

#include <memory>
#include <string>
#include <string_view>

namespace karvo {

// The system ANSI code page. A Linux system has none; the program behaves as a Japanese Windows does.
inline constexpr CodePage kAnsiCodePage = CodePage::ShiftJis;

class TEncoding {
public:
    // A new encoding of that code page; EEncodingError "コード ページが無効です" for a value that
    // names none of the table's.
    static std::unique_ptr<TEncoding> GetEncoding(karvo::CodePage codePage);

    // The shared standard encodings.
    static const TEncoding& GetDefault(); // the system ANSI encoding
    static const TEncoding& GetANSI();
    static const TEncoding& GetUTF8();
    static const TEncoding& GetUnicode();          // 1200
    static const TEncoding& GetBigEndianUnicode(); // 1201

    karvo::CodePage CodePage() const { return codePage_; }
    // The code page's byte-order mark (FF FE for 1200, FE FF for 1201, EF BB BF for 65001), as
    // its row of the table of code pages holds it; empty for a code page without one.
    std::string_view GetPreamble() const;

    std::u16string GetString(std::string_view bytes) const;
    std::string GetBytes(std::u16string_view text) const;
    std::unique_ptr<Decoder> NewDecoder() const { return MakeDecoder(codePage_); }
    std::unique_ptr<Encoder> NewEncoder() const { return MakeEncoder(codePage_); }

    friend bool operator==(const TEncoding&, const TEncoding&) = default;

private:
    explicit TEncoding(karvo::CodePage codePage) : codePage_(codePage) {}
    karvo::CodePage codePage_;
};

} // namespace karvo
