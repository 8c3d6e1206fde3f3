#pragma once
// Many lines in one block of bytes, for the dictionary's sorted path: a million lines as strings of
// their own would cost a heap block and a string header each, and a line of a gigabyte would be
// copied each time its string grew. A line costs its bytes and four more for its end. The text and
// the lines' ends each live in a mapping of their own that grows by being moved, not copied, so a
// line is written once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
    // The lines' ends are held in 32 bits while the text stays below `narrowLimit` bytes, and in 64
    // from there on (tests lower the limit to see the change).
    explicit LineStore(std::size_t narrowLimit = std::size_t {1} << 32) : narrowLimit_(narrowLimit) {}

    // Room for about `bytes` bytes in all, asked for at once: the pages are taken as they are
    // written, so an estimate on the high side costs address space only.
    void Reserve(std::size_t bytes);
    // Room for `n` more bytes of the open line; Keep() says how far they were written.
    char* Room(std::size_t n)
    {
        if (Capacity() - size_ < n)
            GrowText(n);
        return Text() + size_;
    }
    void Keep(const char* end) { size_ = static_cast<std::size_t>(end - Text()); }
    // Ends the open line (which may be empty).
    void EndLine()
    {
        if ((count_ + 1) * EndBytes() > ends_.Bytes())
            GrowEnds();
        if (wide_)
            static_cast<std::uint64_t*>(ends_.Data())[count_++] = size_;
        else if (size_ < narrowLimit_)
            static_cast<std::uint32_t*>(ends_.Data())[count_++] = static_cast<std::uint32_t>(size_);
        else
            Widen();
    }

    std::size_t Count() const { return count_; }
    // Line i, which stays where it is while the store lives and grows no more.
    std::string_view Line(std::size_t i) const
    {
        const std::size_t start = i == 0 ? 0 : End(i - 1);
        return {Text() + start, End(i) - start};
    }

    // Asks the processor for where line i lies, ahead of a Line(i) that would otherwise wait for it.
    void PrefetchEnds(std::size_t i) const
    {
        const char* const ends = static_cast<const char*>(ends_.Data());
        __builtin_prefetch(ends + i * EndBytes());
        if (i > 0)
            __builtin_prefetch(ends + (i - 1) * EndBytes());
    }

private:
    char* Text() const { return static_cast<char*>(text_.Data()); }
    std::size_t Capacity() const { return text_.Bytes(); }
    std::size_t EndBytes() const { return wide_ ? sizeof(std::uint64_t) : sizeof(std::uint32_t); }
    std::size_t End(std::size_t i) const
    {
        return wide_ ? static_cast<const std::uint64_t*>(ends_.Data())[i]
                     : static_cast<const std::uint32_t*>(ends_.Data())[i];
    }
    void GrowText(std::size_t n);
    void GrowEnds();
    // Holds the ends in 64 bits from now on, and ends the open line.
    void Widen();

    GrowingMapping text_;
    std::size_t size_ = 0;
    GrowingMapping ends_; // where each line ends
    std::size_t count_ = 0;
    std::size_t narrowLimit_;
    bool wide_ = false;
};

} // namespace karvo
