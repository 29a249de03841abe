// The snapshot reader and the comparison on arbitrary bytes: either the bytes are refused with a
// message naming the file, or they read as a balanced listing whose names are real names; and a
// snapshot compared with itself never reports a change.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lister/core/compare_run.h"
#include "lister/core/snapshot_reader.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// One file per process for the input and one for the report, removed when the fuzzer exits
// (the path is never freed, so it outlives the static objects the exit destroys first).
const std::string& InputPath() {
  static const std::string* path = [] {
    auto* made = new std::string("/tmp/fuzz_lister_snapshot." + std::to_string(getpid()));
    std::atexit([] {
      std::remove(InputPath().c_str());
      std::remove((InputPath() + ".txt").c_str());
    });
    return made;
  }();
  return *path;
}

void ReadBalanced(const std::string& path) {
  try {
    lister::SnapshotReader reader(path);
    std::size_t depth = 0;
    bool begun = false;
    for (;;) {
      const lister::SnapshotEvent& e = reader.Next();
      using Kind = lister::SnapshotEvent::Kind;
      if (e.kind == Kind::Finished) break;
      if (e.kind == Kind::EndFolder) {
        Check(depth > 0);
        --depth;
        continue;
      }
      Check(e.kind == Kind::BeginFolder ? depth > 0 || !begun : depth > 0);
      const std::string_view name = e.entry.name;
      Check(!name.empty() && name.find('\0') == std::string_view::npos);
      if (begun) Check(name != "." && name != ".." && name.find('/') == std::string_view::npos);
      begun = true;
      if (e.kind == Kind::BeginFolder) ++depth;
      Check(depth <= lister::SnapshotReader::kMostLevels + 1);
    }
    Check(depth == 0 && begun);
  } catch (const lister::SnapshotError& e) {
    Check(std::string_view(e.what()).starts_with(path + ": "));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = InputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  ReadBalanced(path);
  lister::CompareCommand command;
  command.snapshot = path;
  command.later = path;
  command.output = path + ".txt";
  std::ostringstream err;
  Check(lister::RunCompare(command, -1, err) != 1);
  return 0;
}
