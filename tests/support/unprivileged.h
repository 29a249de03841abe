#pragma once
// Tests run as root, and root passes every permission check. These run a piece of a test in a
// child process as the unprivileged user "nobody".
#include <functional>

namespace testing_support {

/// True when the process may switch to "nobody" (it runs as root).
bool CanDropPrivileges();

/// Runs `body` in a forked child as nobody:nogroup and returns its exit status (the value
/// `body` returns, or 99 when the switch itself failed).
int RunUnprivileged(const std::function<int()>& body);

}  // namespace testing_support
