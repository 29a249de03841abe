/*
 * Returns how many blocks the calling thread has read from disk, or 0 when getrusage fails.
 */
#include <sys/resource.h>

#include "disk_reads.h"

namespace platform {

std::uint64_t ThreadDiskReads() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_inblock);
}

}  // namespace platform
