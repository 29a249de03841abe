#include "disk_reads.h"

namespace platform {

// Windows counts no reads per thread; the walk then keeps one reader per processor.
std::uint64_t ThreadDiskReads() { return 0; }

}  // namespace platform
