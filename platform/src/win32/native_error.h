#pragma once
// Error values of the Windows backend: GetLastError codes, and the fault seam's errno values
// turned into the codes of the same failures.
#include <string>
#include <string_view>

#include "platform/fault.h"

namespace platform::detail {

/// The fault the test hook asks for on `op` and `path`, as a Windows code; 0 when none.
int InjectedCode(Op op, std::string_view path);

/// The calling thread's last Windows error code.
int LastError();

}  // namespace platform::detail
