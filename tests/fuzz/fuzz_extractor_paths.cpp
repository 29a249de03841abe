// The two rules that rebuild a Windows folder path from the tree's item texts, on arbitrary
// texts (no crash, no overrun) and on well-formed drive items (the path they stand for).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/core/path_rules.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Without(std::string_view text, std::string_view bytes) {
  std::string out;
  for (const char c : text) {
    if (bytes.find(c) == std::string_view::npos) out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char letter = static_cast<char>('A' + data[0] % 26);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Item texts separated by NUL bytes, which no item text holds.
  std::vector<std::string> texts;
  for (std::size_t start = 0; texts.size() < 32;) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    texts.emplace_back(bytes.substr(start, end - start));
    if (end == bytes.size()) break;
    start = end + 1;
  }
  (void)extractor::TreeFolderPath(texts);
  (void)extractor::ExtractFolderPath(texts);

  // A drive item whose label holds no ":" and no backslash, and folder names without a
  // backslash: both rules give the drive's letter, a colon and the names, each with a
  // backslash after it.
  std::vector<std::string> items = {
      extractor::DriveText(Without(texts[0], ":\\"), std::string{letter, ':'})};
  std::string expected = std::string{letter, ':', '\\'};
  for (std::size_t i = 1; i < texts.size(); ++i) {
    items.push_back(Without(texts[i], "\\"));
    expected += items.back() + "\\";
  }
  Check(extractor::TreeFolderPath(items) == expected);
  Check(extractor::ExtractFolderPath(items) == expected);
  return 0;
}
