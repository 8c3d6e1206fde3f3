#pragma once
// What karvo-cli says, in the user's language: its texts are written in English and looked up in
// gettext's catalog of that language (po/ja.po, built into karvo-cli.mo), which the C library
// chooses from LANGUAGE, LC_ALL, LC_MESSAGES and LANG; the system's reasons (strerror) follow the
// same locale. After changing a text: `cmake --build build --target update_po`, then translate
// what po/ja.po marks untranslated.

#include <string>

namespace karvo::cli {

// The domain of karvo-cli's catalogs.
inline constexpr const char* kTextDomain = "karvo-cli";

// Takes the user's locale and finds the catalogs: in share/locale beside the program's folder
// (bin/../share/locale, which the build tree mirrors), else where they were installed.
void UseUsersLanguage();

// The text in the user's language (gettext).
[[gnu::format_arg(1)]] const char* _(const char* text);
// The form of a text for the count `n` (ngettext).
[[gnu::format_arg(1)]] [[gnu::format_arg(2)]] const char* P_(const char* one, const char* many, unsigned long n);
// A text to be looked up later: marked for the catalog, returned as it is.
constexpr const char* N_(const char* text)
{
    return text;
}

// printf's formatting into a string; a translation may take its arguments in another order (%2$s).
[[gnu::format(printf, 1, 2)]] std::string Printf(const char* format, ...);

// Writes "karvo-cli: `line`" and a line end on standard error.
void Say(const std::string& line);

} // namespace karvo::cli
