#include "engine/dictionary/LineStore.h"

#include <algorithm>
#include <memory>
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
    // Advised whole: the system can move a mapping to grow it only while no advice has split it.
    // Only a hint.
    ::madvise(grown, bytes, MADV_HUGEPAGE);
    data_ = grown;
    bytes_ = bytes;
}

void LineStore::Reserve(std::size_t units)
{
    units_.Grow(units * sizeof(char16_t));
}

void LineStore::GrowUnits(std::size_t n)
{
    const std::size_t capacity = Capacity();
    units_.Grow(std::max({capacity + capacity / 2, size_ + n, std::size_t {1} << 16}) * sizeof(char16_t));
}

std::span<std::u16string_view> LineStore::Views()
{
    views_.Grow(std::max<std::size_t>(count_, 1) * sizeof(std::u16string_view));
    auto* const views = static_cast<std::u16string_view*>(views_.Data());
    const auto* const ends = static_cast<const std::size_t*>(ends_.Data());
    std::size_t start = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        std::construct_at(views + i, Units() + start, ends[i] - start);
        start = ends[i];
    }
    return {views, count_};
}

} // namespace karvo
