// Says which data folder a program started from this executable's folder would take: "ok " and
// the folder, or "no " and the problem. The data folder tests copy it where they need it.
#include <cstdio>
#include <string>

#include "platform/paths.h"

int main() {
  std::string problem;
  const auto folder = platform::DataFolder("DataFolderTestApp", &problem);
  std::printf("%s %s", folder ? "ok" : "no", folder ? folder->c_str() : problem.c_str());
  return 0;
}
