// Windows has no FIFO in the file system: nothing to wait for.
#include "platform/reader_wait.h"

namespace platform {

ReaderWait::ReaderWait(const std::string& path) : path_(path), ready_(true) {}
ReaderWait::~ReaderWait() = default;
bool ReaderWait::Ready() { return true; }

}  // namespace platform
