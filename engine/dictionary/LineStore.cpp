#include "engine/dictionary/LineStore.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace karvo {

GrowingMapping::~GrowingMapping()
{
    if (data_ != nullptr)
        ::munmap(data_, bytes_);
}

void GrowingMapping::Grow(std::size_t bytes)
{
    constexpr std::size_t kPage = 4096;
    bytes = (bytes + kPage - 1) / kPage * kPage;
    if (bytes <= bytes_)
        return;
    void* grown = data_ == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                   : ::mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    // Small pages, not huge ones: on a virtual machine whose host takes back the memory other
    // programs free, the first touch of a huge page measured several times slower than that of
    // its small pages (0.36 s against 0.53 s for a 117 MB dictionary sorted after a big program
    // had ended), and only a little faster on memory never given back.
    data_ = grown;
    bytes_ = bytes;
}

void LineStore::Reserve(std::size_t bytes)
{
    text_.Grow(bytes);
}

void LineStore::GrowText(std::size_t n)
{
    const std::size_t capacity = Capacity();
    text_.Grow(std::max({capacity + capacity / 2, size_ + n, std::size_t {1} << 16}));
}

void LineStore::GrowEnds()
{
    const std::size_t bytes = ends_.Bytes();
    ends_.Grow(std::max((count_ + 1) * EndBytes(), bytes + bytes / 2));
}

void LineStore::Widen()
{
    ends_.Grow((count_ + 1) * sizeof(std::uint64_t));
    const auto* const narrow = static_cast<const std::uint32_t*>(ends_.Data());
    auto* const wide = static_cast<std::uint64_t*>(ends_.Data());
    // From the last on, so that no end is overwritten before it is moved.
    for (std::size_t i = count_; i-- > 0;)
        wide[i] = narrow[i];
    wide_ = true;
    wide[count_++] = size_;
}

} // namespace karvo
