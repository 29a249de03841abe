#include <sys/resource.h>
#include <unistd.h>

#include "platform/process.h"

namespace platform {

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

bool RunsAsSuperuser() { return geteuid() == 0; }

void UseBinaryStandardStreams() {}

}  // namespace platform
