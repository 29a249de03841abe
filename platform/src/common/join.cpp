#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

std::string Join(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  out.append(folder);
  // A character search, not a byte test: in a double-byte code page the last byte of a name
  // can have the separator's value.
  if (out.empty() || FindLastChar(out, kSeparator) != out.size() - 1) out += kSeparator;
  out.append(name);
  return out;
}

}  // namespace platform
