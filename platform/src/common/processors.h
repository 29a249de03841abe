#pragma once
#include <cstddef>

namespace platform {

/// The processors this process may run on (narrowed by its affinity), not all the machine has;
/// at least 1.
std::size_t UsableProcessors();

}  // namespace platform
