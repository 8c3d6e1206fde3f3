#pragma once
// How many threads a job may spread over: the cores this process may run on, which taskset and a
// container's cpuset may make fewer than the machine has. More threads than that only take turns.

#include <cstddef>

namespace karvo {

// At least 1.
std::size_t UsableCores();

} // namespace karvo
