#pragma once
// The platform's own tables of a code page as measured (tests/data/cpN-decode.tsv: bytes and the
// units they read as; cpN-encode.tsv: a unit, the bytes written, "rt" where they read back as it),
// read for the codec tests.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace karvo::test {

struct DecodeEntry {
    std::string bytes;
    std::u16string text;
};

struct EncodeEntry {
    char16_t unit;
    std::string bytes;
    bool roundTrip;
};

// The lines of a file in tests/data, without comments and empty lines.
inline std::vector<std::string> DataLines(const std::string& name)
{
    std::ifstream in(std::string(KARVO_TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

inline std::string HexBytes(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

inline std::vector<DecodeEntry> ReadDecodeTable(const std::string& name)
{
    std::vector<DecodeEntry> entries;
    for (const std::string& line : DataLines(name)) {
        std::istringstream fields(line);
        std::string key, unit;
        fields >> key;
        DecodeEntry entry {HexBytes(key), {}};
        while (fields >> unit)
            entry.text += static_cast<char16_t>(std::stoi(unit, nullptr, 16));
        entries.push_back(entry);
    }
    return entries;
}

inline std::vector<EncodeEntry> ReadEncodeTable(const std::string& name)
{
    std::vector<EncodeEntry> entries;
    for (const std::string& line : DataLines(name)) {
        std::istringstream fields(line);
        std::string unit, bytes, kind;
        fields >> unit >> bytes >> kind;
        entries.push_back({static_cast<char16_t>(std::stoi(unit, nullptr, 16)), HexBytes(bytes), kind == "rt"});
    }
    return entries;
}

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// `length` units or a few more at random: ASCII, any unit, and (half of them) units the table lists.
inline std::u16string RandomText(std::mt19937& rng, std::size_t length, const std::vector<EncodeEntry>& table)
{
    std::u16string text;
    while (text.size() < length) {
        switch (rng() % 4) {
        case 0: text += static_cast<char16_t>(rng() % 0x80); break;
        case 1: text += static_cast<char16_t>(rng() % 0x10000); break;
        default: text += table[rng() % table.size()].unit; break;
        }
    }
    return text;
}

} // namespace karvo::test
