#pragma once
// Standard input and output for the "-" file name.

#include <string>
#include <string_view>

namespace karvo::cli {

// The name that read failures of standard input are reported under.
inline constexpr const char* kStdinName = "/dev/stdin";

// Writes all of `bytes` to `fd`. EWriteError "ストリームへの書き込みエラー" when it cannot.
void WriteAll(int fd, std::string_view bytes);

} // namespace karvo::cli
