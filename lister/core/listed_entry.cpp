/*
 * Maps EntryType to its JSON name and back through one table in the enumerators' order, so each
 * type's value is its index.
 */
#include "lister/core/listed_entry.h"

namespace lister {
namespace {

constexpr std::string_view kNames[] = {"file",   "directory", "link", "fifo",
                                       "socket", "char",      "block"};

}  // namespace

std::string_view EntryTypeName(EntryType type) { return kNames[static_cast<int>(type)]; }

std::optional<EntryType> EntryTypeNamed(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (kNames[i] == name) return static_cast<EntryType>(i);
  }
  return std::nullopt;
}

}  // namespace lister
