#include <windows.h>

#include <bit>
#include <cstdint>

#include "processors.h"

namespace platform {

std::size_t UsableProcessors() {
  // The processors this process may run on (its affinity mask), not all the machine has.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  return 1;
}

}  // namespace platform
