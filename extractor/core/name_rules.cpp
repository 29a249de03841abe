/*
 * Path splitting: NameOf keeps the last component, and RemoveExtension looks for the dot only
 * inside it.
 */
#include "extractor/core/name_rules.h"

#include "platform/text.h"

namespace extractor {

std::string_view NameOf(std::string_view text, char separator) {
  const auto slash = platform::FindLastChar(text, separator);
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string_view RemoveExtension(std::string_view text, char separator) {
  const std::string_view name = NameOf(text, separator);
  const auto dot = platform::FindLastChar(name, '.');
  if (dot == std::string_view::npos || dot == 0) return text;
  // For "d.x\a.txt" the name is "a.txt" with its dot at 1, so 4 bytes go, leaving "d.x\a".
  return text.substr(0, text.size() - (name.size() - dot));
}

}  // namespace extractor
