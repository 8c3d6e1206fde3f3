#pragma once
// Many lines in one block of text, for the dictionary's sorted path: a million lines as strings of
// their own would cost a heap block and a string header each, and a line of a gigabyte would be
// copied each time its string grew. The block grows where it stands where the system can (big
// blocks are mapped, and a mapping is moved rather than copied), so a line is written once.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace karvo {

class LineStore {
public:
    LineStore() = default;
    ~LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Room for about `units` units in all, asked for at once: the pages are taken as they are
    // written, so an estimate on the high side costs address space only.
    void Reserve(std::size_t units);
    // Room for `n` more units of the open line; Keep() says how far they were written.
    char16_t* Room(std::size_t n);
    void Keep(const char16_t* end) { size_ = static_cast<std::size_t>(end - units_); }
    // Ends the open line (which may be empty).
    void EndLine() { ends_.push_back(size_); }

    std::size_t Count() const { return ends_.size(); }
    // The lines in order, as views that stay valid while the store lives and grows no more.
    std::vector<std::u16string_view> Views() const;

private:
    void Grow(std::size_t capacity);

    char16_t* units_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<std::size_t> ends_; // where each line ends
};

} // namespace karvo
