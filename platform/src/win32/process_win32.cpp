#include "platform/process.h"

namespace platform {

// Directory handles are not counted against a per-process limit on Windows.
void RaiseOpenFileLimit() {}

bool RunsAsSuperuser() { return false; }

}  // namespace platform
