/*
 * Counts the CPUs in the calling thread's affinity mask.
 */
#include "engine/io/Cores.h"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace karvo {

std::size_t UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(std::max(CPU_COUNT(&set), 1));
    // Reached, for example, when the kernel's mask outgrows cpu_set_t; hardware_concurrency() may
    // return 0.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace karvo
