#pragma once
// Whole-file reads and writes for the engine's tests, done with the standard library so that the
// engine's own file code is never what checks itself.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace karvo::testfiles {

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace karvo::testfiles
