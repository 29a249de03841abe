// Windows has no unprivileged user to switch to inside a test; the tests that need one say so
// and skip, as they do on POSIX when not run as root.
#include "tests/support/unprivileged.h"

namespace testing_support {

bool CanDropPrivileges() { return false; }

int RunUnprivileged(const std::function<int()>&) { return 99; }

}  // namespace testing_support
