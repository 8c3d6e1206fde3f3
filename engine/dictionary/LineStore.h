#pragma once
// Many lines in one block of text, for the dictionary's sorted path: a million lines as strings of
// their own would cost a heap block and a string header each, and a line of a gigabyte would be
// copied each time its string grew. The text and the lines' ends each live in a mapping of their
// own that grows by being moved, not copied, so a line is written once; and the mappings ask for
// huge pages, as the first touch of each small page costs more than filling it on some machines.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace karvo {

// Bytes in a mapping of their own that grows in place or moves (what it held moves with it): for
// arrays of plain values, written before they are read.
class GrowingMapping {
public:
    GrowingMapping() = default;
    ~GrowingMapping();
    GrowingMapping(const GrowingMapping&) = delete;
    GrowingMapping& operator=(const GrowingMapping&) = delete;

    void* Data() const { return data_; }
    std::size_t Bytes() const { return bytes_; }
    // At least `bytes` in all. std::bad_alloc when the system refuses.
    void Grow(std::size_t bytes);

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

class LineStore {
public:
    // Room for about `units` units in all, asked for at once: the pages are taken as they are
    // written, so an estimate on the high side costs address space only.
    void Reserve(std::size_t units);
    // Room for `n` more units of the open line; Keep() says how far they were written.
    char16_t* Room(std::size_t n)
    {
        if (Capacity() - size_ < n)
            GrowUnits(n);
        return Units() + size_;
    }
    void Keep(const char16_t* end) { size_ = static_cast<std::size_t>(end - Units()); }
    // Ends the open line (which may be empty).
    void EndLine()
    {
        if ((count_ + 1) * sizeof(std::size_t) > ends_.Bytes())
            ends_.Grow(std::max((count_ + 1) * sizeof(std::size_t), ends_.Bytes() + ends_.Bytes() / 2));
        static_cast<std::size_t*>(ends_.Data())[count_++] = size_;
    }

    std::size_t Count() const { return count_; }
    // The lines in order, as views that stay valid while the store lives and grows no more.
    std::span<std::u16string_view> Views();

private:
    char16_t* Units() const { return static_cast<char16_t*>(units_.Data()); }
    std::size_t Capacity() const { return units_.Bytes() / sizeof(char16_t); }
    void GrowUnits(std::size_t n);

    GrowingMapping units_;
    std::size_t size_ = 0;
    GrowingMapping ends_; // where each line ends
    std::size_t count_ = 0;
    GrowingMapping views_;
};

} // namespace karvo
