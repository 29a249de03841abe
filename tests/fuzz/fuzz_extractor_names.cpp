// The name rules of the list on arbitrary bytes: the name of a path, extension removal, and
// the display checks the writer splits at the separator and at the extension's dot.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "extractor/core/name_rules.h"
#include "platform/text.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = data[0] & 1 ? '\\' : '/';
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string_view name = extractor::NameOf(text, separator);
  Check(text.ends_with(name));
  Check(name.find(separator) == std::string_view::npos);
  const std::size_t folderPart = text.size() - name.size();
  Check(folderPart == 0 || text[folderPart - 1] == separator);

  const std::string_view kept = extractor::RemoveExtension(text, separator);
  const std::string_view cut = text.substr(kept.size());
  Check(text.starts_with(kept));
  Check(kept.size() >= folderPart + (name.empty() ? 0 : 1));  // folders whole, a name never empty
  if (!cut.empty()) {
    Check(cut.front() == '.');
    Check(cut.find('.', 1) == std::string_view::npos);
  }
  if (name.find('.', 1) == std::string_view::npos) Check(kept == text);

  // The writer checks a path's folder part once and each name alone, and a name's extension
  // goes after that check: both splits must agree with checking the whole text.
  const std::string_view folder = text.substr(0, folderPart);
  Check(platform::IsDisplayable(text) ==
        (platform::IsDisplayable(folder) && platform::IsDisplayable(name)));
  Check(platform::DisplayText(text) == platform::DisplayText(folder) + platform::DisplayText(name));
  if (platform::IsDisplayable(text)) Check(platform::IsDisplayable(kept));
  Check(platform::DisplayText(text) == platform::DisplayText(kept) + platform::DisplayText(cut));
  return 0;
}
