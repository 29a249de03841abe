#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/process.h"

namespace platform {

// Directory handles are not counted against a per-process limit on Windows.
void RaiseOpenFileLimit() {}

bool RunsAsSuperuser() { return false; }

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace platform
