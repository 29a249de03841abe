#pragma once
// Directory listing. A Folder is an open directory; children are opened relative to it, so the
// depth of a walk is limited by the file system, never by the length of a path.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_usage.h"

namespace platform {

enum class EntryKind : std::uint8_t {
  File,        // a regular file, a device, a link to a file, or a broken link
  Folder,      // a real directory
  FolderLink,  // a symbolic link to a directory (on Windows also a junction): shown as a
               // folder, never entered
};

/// What an entry is, beyond its kind, for the outputs that tell it (JSON, tree.xml). Known from
/// the listing itself, so it costs no call of its own.
enum class EntryType : std::uint8_t {
  Plain,        // a regular file or a real directory
  Link,         // a symbolic link (to a folder, to a file, or to nothing; on Windows also a
                // junction)
  Fifo,         // a named pipe
  Socket,       // a socket of the file system
  CharDevice,   // a character device
  BlockDevice,  // a block device
};

struct Entry {
  std::string name;  // the raw bytes the system gave (in the ANSI code page on Windows)
  EntryKind kind = EntryKind::File;
  bool hidden = false;  // POSIX: the name begins with "."; Windows: the hidden attribute
  bool system = false;  // Windows: the system attribute; POSIX: lost+found at the root of a
                        // mounted file system
  EntryType type = EntryType::Plain;

  bool IsFolder() const { return kind != EntryKind::File; }
};

/// FileInfo::modified when the time could not be read (a broken link, a file gone meanwhile).
inline constexpr std::int64_t kUnknownTime = INT64_MIN;

struct FileInfo {
  std::uint64_t size = 0;                // of the file the entry names; 0 for a broken link
  bool readOnly = false;                 // nobody may write it
  std::int64_t modified = kUnknownTime;  // time of its last change, in seconds since 1970 (UTC)
  int error = 0;  // 0, or why the file could not be asked (then size is 0, modified unknown)
};

class Folder {
 public:
  /// Opens the folder at absolute `path`. Throws SystemError when it cannot be entered.
  static Folder Open(const std::string& path);

  /// Opens child folder `name`; `childPath` is its full path, Join(path(), name), kept for
  /// messages and returned by path() (the Windows backend also lists the child through it).
  /// Throws SystemError when it cannot be entered; a link to a folder is never entered
  /// (ENOTDIR on POSIX, code 3 on Windows) unless `followLink`, which enters what it names (a
  /// walk that follows links must then end loops itself, see WayDown). May be called from
  /// another thread while this one is asked for Info.
  Folder OpenChild(std::string_view name, std::string childPath, bool followLink = false) const;

  /// Every entry but "." and ".." in listing order: sorted by ListingLess on POSIX, the order
  /// the system gives on Windows (NTFS keeps names in that order already). A folder that cannot
  /// be read yields no entries; `err`, when given, receives the error value (0 on success).
  std::vector<Entry> List(int* err = nullptr) const;
  /// As List, into `entries`, whose names' memory is used again (a walk lists many folders).
  /// Once `cancel` is set, the listing ends between two reads of the system's, or within its
  /// sort, with ECANCELED (ERROR_CANCELLED on Windows) and the entries read in no order (a sort
  /// cut short may leave one of them empty): a folder of a million entries takes a second.
  void ListInto(std::vector<Entry>& entries, int* err = nullptr,
                const std::atomic<bool>* cancel = nullptr) const;

  /// Size and read-only mark of entry `name`, following links. A broken link gives size 0.
  /// May be called from another thread while this one lists or opens children.
  FileInfo Info(std::string_view name) const;

  /// Identity and sizes of entry `name`: of what a link names when `follow`, else of the link
  /// itself. `known` is false when the system cannot say. May be called from another thread
  /// while this one lists or opens children.
  FileUsage Usage(std::string_view name, bool follow) const;

  /// Identity of this folder itself: its device tells another file system, and a folder met
  /// again on the way down has the same identity.
  FileId Identity() const;

  const std::string& path() const { return path_; }

  Folder(Folder&&) noexcept;
  Folder& operator=(Folder&&) noexcept;
  ~Folder();

 private:
  Folder(std::intptr_t native, std::string path) : native_(native), path_(std::move(path)) {}
  std::intptr_t native_ = -1;  // the backend's handle: a directory descriptor on POSIX, a
                               // directory HANDLE on Windows
  std::string path_;
  mutable bool listed_ = false;  // a fresh handle reads from the first entry without a rewind
};

/// What the link at absolute `path` holds, as the system gives it (not resolved, relative or
/// absolute as it was made; on Windows the target of a symbolic link or junction); nothing when
/// `path` is no link or cannot be read (the reason, when asked for, in `err`).
std::optional<std::string> LinkTarget(const std::string& path, int* err = nullptr);

/// Listing order (the order NTFS lists names in): case-insensitive, code point by code point
/// after simple upper-casing, ties broken by the raw bytes. Invalid UTF-8 bytes compare as
/// code points above every character. On Windows the names are in the ANSI code page and are
/// compared as UTF-16 after the system's upper-casing, as NTFS does.
bool ListingLess(std::string_view a, std::string_view b);

/// Sorts entries into listing order. Returns false, the order unspecified and one entry
/// perhaps emptied, when `cancel` was set during the sort.
bool SortForListing(std::vector<Entry>& entries, const std::atomic<bool>* cancel = nullptr);

}  // namespace platform
