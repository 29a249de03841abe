#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

std::string Join(std::string_view folder, std::string_view name) {
  std::string out;
  JoinInto(out, folder, name);
  return out;
}

void JoinInto(std::string& out, std::string_view folder, std::string_view name) {
  out.reserve(folder.size() + name.size() + 1);
  out.assign(folder);
  // A character search, not a byte test: in a double-byte code page the last byte of a name
  // can have the separator's value.
  if (out.empty() || FindLastChar(out, kSeparator) != out.size() - 1) out += kSeparator;
  out.append(name);
}

}  // namespace platform
