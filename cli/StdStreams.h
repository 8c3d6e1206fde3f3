#pragma once
// Standard input and output for the "-" file name.

#include <string>
#include <string_view>

namespace karvo::cli {

// The names that read failures of standard input and write failures of standard output are
// reported under.
inline constexpr const char* kStdinName = "/dev/stdin";
inline constexpr const char* kStdoutName = "/dev/stdout";

// Writes all of standard output's `bytes` to `fd`. EWriteError "ストリームへの書き込みエラー"
// naming /dev/stdout and the system's reason when it cannot.
void WriteAll(int fd, std::string_view bytes);

} // namespace karvo::cli
