#pragma once
// Whether a thread's reads went to the disk: a read that took long may only have been
// preempted, which more threads would make worse, not better.
#include <cstdint>

namespace platform {

/// How many reads from the disk the calling thread has made so far (block reads on POSIX);
/// always 0 where the system does not count them.
std::uint64_t ThreadDiskReads();

}  // namespace platform
