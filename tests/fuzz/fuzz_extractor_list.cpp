// The list writer on arbitrary names: every name stays one line of displayable text, the
// summary follows, and nothing else is written.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/core/name_list.h"
#include "platform/text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// One list file for the whole run, in a folder of its own (the writer replaces the file through
// a twin beside it), removed when the run ends.
const std::string& Scratch() {
  static std::string folder;
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-list-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr);
    folder = pattern;
    std::atexit([] {
      unlink((folder + "/list.txt").c_str());
      rmdir(folder.c_str());
    });
    return folder + "/list.txt";
  }();
  return path;
}

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Names separated by NUL bytes, which no name holds; a name starting with 0x01 is passed
  // as checked by the caller, the way the walk passes names it has checked already.
  std::vector<std::string_view> names;
  for (std::size_t start = 0; start <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    names.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::string expected;
  {
    extractor::NameList list(Scratch());
    for (const auto name : names) {
      const bool claimed = name.starts_with('\x01') && platform::IsDisplayable(name);
      list.WriteLine(name, claimed);
      expected += platform::DisplayText(name) + "\r\n";
    }
    list.WriteSummary(static_cast<std::int32_t>(names.size()));
    list.Close();
  }
  const std::string summary = "\r\n\r\n\r\n\t\t" + std::string(extractor::kSummaryLabel) +
                              std::to_string(names.size()) + "\r\n";
  const std::string written = ReadBack(Scratch());
  Check(written == expected + summary);

  // One line per name: the body holds exactly as many line feeds as names, each after a CR,
  // and no other CR.
  std::size_t lines = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == '\n') {
      Check(i > 0 && expected[i - 1] == '\r');
      ++lines;
    } else if (expected[i] == '\r') {
      Check(i + 1 < expected.size() && expected[i + 1] == '\n');
    }
  }
  Check(lines == names.size());
  return 0;
}
