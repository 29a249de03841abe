#pragma once
// Directory listing. A Folder is an open directory; children are opened relative to it, so the
// depth of a walk is limited by the file system, never by the length of a path.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryKind : std::uint8_t {
  File,        // a regular file, a device, a link to a file, or a broken link
  Folder,      // a real directory
  FolderLink,  // a symbolic link to a directory: shown as a folder, never entered
};

struct Entry {
  std::string name;  // the raw bytes the system gave
  EntryKind kind = EntryKind::File;
  bool hidden = false;  // the name begins with "."
  bool system = false;  // no such attribute here; kept for the Windows backend

  bool IsFolder() const { return kind != EntryKind::File; }
};

struct FileInfo {
  std::uint64_t size = 0;  // of the file the entry names; 0 for a broken link
  bool readOnly = false;   // nobody may write it
};

class Folder {
 public:
  /// Opens the folder at absolute `path`. Throws SystemError when it cannot be entered.
  static Folder Open(const std::string& path);

  /// Opens child folder `name`; `childPath` is its full path, kept for messages and returned
  /// by path(). Throws SystemError when it cannot be entered.
  Folder OpenChild(std::string_view name, std::string childPath) const;

  /// Every entry but "." and ".." in listing order (see ListingLess). A folder that cannot be
  /// read yields no entries; `err`, when given, receives the errno (0 on success).
  std::vector<Entry> List(int* err = nullptr) const;

  /// Size and read-only mark of entry `name`, following links. A broken link gives size 0.
  FileInfo Info(std::string_view name) const;

  const std::string& path() const { return path_; }

  Folder(Folder&&) noexcept;
  Folder& operator=(Folder&&) noexcept;
  ~Folder();

 private:
  Folder(std::intptr_t native, std::string path) : native_(native), path_(std::move(path)) {}
  std::intptr_t native_ = -1;  // the backend's handle: a directory descriptor on POSIX
  std::string path_;
};

/// Listing order (the order NTFS lists names in): case-insensitive, code point by code point
/// after simple upper-casing, ties broken by the raw bytes. Invalid UTF-8 bytes compare as
/// code points above every character.
bool ListingLess(std::string_view a, std::string_view b);

/// Sorts entries into listing order.
void SortForListing(std::vector<Entry>& entries);

}  // namespace platform
