#pragma once
// One entry of a listing, as a snapshot or a walk hands it over, and the ordered sequence those
// give: a folder begins, its entries (its files, then its subfolders, each in listing order),
// the folder ends. The comparison of two listings takes this sequence from either source.
#include <cstdint>
#include <optional>
#include <string_view>

namespace lister {

enum class EntryType : std::uint8_t { File, Directory, Link, Fifo, Socket, Char, Block };

/// The JSON "type" of `type` ("file", "directory", "link", "fifo", "socket", "char", "block").
std::string_view EntryTypeName(EntryType type);
/// The type named `name`, or nothing for a name that is not one of those.
std::optional<EntryType> EntryTypeNamed(std::string_view name);

struct ListedEntry {
  std::string_view name;  // the exact bytes; for the root, its path
  EntryType type = EntryType::File;
  bool folder = false;  // opens a folder: its entries follow, then its end
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> modified;  // seconds since 1970, UTC
  bool unread = false;                   // a folder whose entries could not be read
};

/// Where a listing goes, one event at a time; the views are valid during the call only.
class ListingEvents {
 public:
  virtual ~ListingEvents() = default;
  virtual void BeginFolder(const ListedEntry& folder) = 0;
  /// An entry that opens no folder.
  virtual void Entry(const ListedEntry& entry) = 0;
  virtual void EndFolder() = 0;
};

}  // namespace lister
