#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace karvo {

// Bytes that an encoder writes straight into place: the buffer grows without being filled first,
// which would cost as much again as the writing.
class ByteBuffer {
public:
    // Room for `n` bytes after those written so far.
    std::uint8_t* Room(std::size_t n)
    {
        if (n > capacity_ - size_) {
            const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
            auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
            std::copy_n(bytes_.get(), size_, grown.get());
            bytes_ = std::move(grown);
            capacity_ = capacity;
        }
        return bytes_.get() + size_;
    }
    void Wrote(std::size_t n) { size_ += n; }
    void Append(std::string_view bytes)
    {
        std::copy(bytes.begin(), bytes.end(), Room(bytes.size()));
        size_ += bytes.size();
    }
    void Clear() { size_ = 0; }
    std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.get()), size_}; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace karvo
