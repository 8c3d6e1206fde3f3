#include "engine/LineStore.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace karvo {

LineStore::~LineStore()
{
    if (units_ != nullptr)
        ::munmap(units_, capacity_ * sizeof(char16_t));
}

void LineStore::Reserve(std::size_t units)
{
    if (units > capacity_)
        Grow(units);
}

char16_t* LineStore::Room(std::size_t n)
{
    if (capacity_ - size_ < n)
        Grow(std::max({capacity_ + capacity_ / 2, size_ + n, std::size_t {1} << 16}));
    return units_ + size_;
}

void LineStore::Grow(std::size_t capacity)
{
    // A mapping of its own, advised whole: the system then moves it to grow it (mremap) instead of
    // copying it, which it could not do for a mapping split by advice on part of it.
    const std::size_t page = 4096;
    capacity = (capacity * sizeof(char16_t) + page - 1) / page * page / sizeof(char16_t);
    void* grown =
        units_ == nullptr
            ? ::mmap(nullptr, capacity * sizeof(char16_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
            : ::mremap(units_, capacity_ * sizeof(char16_t), capacity * sizeof(char16_t), MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    // Only a hint: on some machines the first touch of every small page costs more than filling it.
    ::madvise(grown, capacity * sizeof(char16_t), MADV_HUGEPAGE);
    units_ = static_cast<char16_t*>(grown);
    capacity_ = capacity;
}

std::vector<std::u16string_view> LineStore::Views() const
{
    std::vector<std::u16string_view> views;
    views.reserve(ends_.size());
    std::size_t start = 0;
    for (const std::size_t end : ends_) {
        views.emplace_back(units_ + start, end - start);
        start = end;
    }
    return views;
}

} // namespace karvo
