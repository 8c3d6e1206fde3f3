#include "cli/Words.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <string_view>

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::cli {

namespace {

// share/locale beside the program's folder when it holds the Japanese catalog (the one every
// build makes); else the folder the catalogs were installed in.
std::string CatalogFolder()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof self) {
        std::string_view program(self, static_cast<std::size_t>(n));
        const std::size_t slash = program.rfind('/');
        const std::string folder =
            std::string(program.substr(0, slash == std::string_view::npos ? 0 : slash)) + "/../share/locale";
        struct stat st {};
        if (::stat((folder + "/ja/LC_MESSAGES/" + kTextDomain + ".mo").c_str(), &st) == 0)
            return folder;
    }
    return KARVO_LOCALE_DIR;
}

} // namespace

void UseUsersLanguage()
{
    // The categories the messages need, the words (LC_MESSAGES, for strerror too) and the
    // characters they are written in (LC_CTYPE); the others would only cost the start reading them.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    ::bindtextdomain(kTextDomain, CatalogFolder().c_str());
    ::textdomain(kTextDomain);
}

const char* _(const char* text)
{
    return ::gettext(text);
}

const char* P_(const char* one, const char* many, unsigned long n)
{
    return ::ngettext(one, many, n);
}

std::string Printf(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

void Say(const std::string& line)
{
    std::cerr << "karvo-cli: " << line << '\n';
}

} // namespace karvo::cli
