#pragma once
// Work whose recursion depth follows its input (a library that walks a deep document
// recursively) runs on a thread of its own with a stack sized for it.
#include <cstddef>
#include <functional>

namespace platform {

/// Runs `work` on a new thread whose stack holds at least `stackBytes` and waits for it; an
/// exception thrown by `work` is thrown again here. The stack is reserved address space, touched
/// only as deep as the work goes. Throws SystemError (naming "thread") when no such thread can
/// be made.
void RunWithStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace platform
