#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace karvo {

// A growing byte buffer that is never zero-filled: room is asked for, written straight into (by an
// encoder, say), then what was written kept. Filling it first would cost as much again as the writing.
class ByteBuffer {
public:
    // Room for `n` bytes after those kept so far.
    char* Room(std::size_t n)
    {
        if (capacity_ - size_ < n) {
            const std::size_t capacity = std::max(2 * capacity_, size_ + n);
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0)
                std::memcpy(bigger.get(), data_.get(), size_);
            data_ = std::move(bigger);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    // Keeps what was written into the room, up to `end`.
    void Keep(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void Append(std::string_view bytes) { Keep(std::copy(bytes.begin(), bytes.end(), Room(bytes.size()))); }
    std::string_view View() const { return {data_.get(), size_}; }
    void Clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace karvo
