// The settings file: whatever a file holds, every value written reads back as written (cut at
// its first line break and at the longest value a read gives), in memory, after the bytes of a
// save are read again, and after a real save and load.

#include "fuzz/FuzzSupport.h"
#include "settings/IniFile.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include <unistd.h>

namespace {

using karvo::IniFile;

// Names as the program uses them, in other letter cases too, and one with a space inside.
constexpr std::array<std::u16string_view, 5> kSections = {u"FileNameReadTab", u"FILENAMEREADTAB", u"Sort",
                                                          u"CharactorCode", u"a b"};
constexpr std::array<std::u16string_view, 5> kKeys = {u"0", u"15", u"Index", u"INDEX", u"k"};

std::u16string Folded(std::u16string_view s)
{
    std::u16string folded(s);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

// The text with every unpaired surrogate made U+FFFD: the file is UTF-8, which cannot hold one.
std::u16string WellFormed(std::u16string text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            text[i] = 0xFFFD;
    }
    return text;
}

// A file the size of a settings file, in a folder of its own that goes when the fuzzer ends; in
// memory where the machine has /dev/shm, since a save syncs the disk every time.
const std::string& SavePath()
{
    static const std::string path = [] {
        static std::string folder =
            std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/karvo-fuzz-ini-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        std::atexit([] {
            std::remove((folder + "/karvo.INI").c_str());
            ::rmdir(folder.c_str());
        });
        return folder + "/karvo.INI";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The input is a file as found, then the writes made on it.
    const std::size_t split = fuzz::CutPoint(bytes);
    IniFile ini = IniFile::FromBytes(bytes.substr(0, split));
    std::string_view writes = bytes.substr(split);

    std::map<std::pair<std::u16string, std::u16string>, std::u16string> expected;
    while (writes.size() >= 3) {
        const auto section = kSections[static_cast<unsigned char>(writes[0]) % kSections.size()];
        const auto key = kKeys[static_cast<unsigned char>(writes[1]) % kKeys.size()];
        const std::size_t length =
            std::min<std::size_t>(static_cast<unsigned char>(writes[2]) * 10u, (writes.size() - 3) / 2);
        const std::u16string value = WellFormed(fuzz::Units(writes.substr(3, length * 2)));
        writes.remove_prefix(3 + length * 2);
        ini.WriteString(section, key, value);
        const std::u16string_view kept = std::u16string_view(value).substr(0, value.find_first_of(u"\r\n"));
        expected[{Folded(section), Folded(key)}] = std::u16string(kept.substr(0, kIniValueMaxLength));
    }

    const auto check = [&](const IniFile& file) {
        for (const auto& [name, value] : expected)
            fuzz::Require(file.ReadString(name.first, name.second, u"\uFFFF<none>") == value);
    };
    check(ini);
    check(IniFile::FromBytes(ini.ToBytes()));
    ini.Save(SavePath());
    check(IniFile::Load(SavePath()));
    return 0;
}
