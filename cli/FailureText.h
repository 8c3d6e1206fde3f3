#pragma once
// How karvo-cli words a failure of the engine, in the user's language, from what the failure
// carries (FailureDetail): "PATH: what failed: the system's reason" in English, the window's own
// words in Japanese. The file is named as the user named it.

#include <exception>
#include <string>

namespace karvo {
struct SaveNotice;
}

namespace karvo::cli {

// The line to say after "karvo-cli: ". A failure that carries nothing it could be worded from
// (not one of the engine's) says its own message.
std::string FailureText(const std::exception& failure);

// A save's notice (a dead save's backup found, a restore that failed), as FailureText words a
// failure.
std::string SaveNoticeWords(const SaveNotice& notice);

// Why a file that was to be read is not there: "PATH: No such file or directory" or "PATH: Is a
// directory", in the C library's words.
std::string MissingText(const std::string& path, bool directory);

} // namespace karvo::cli
