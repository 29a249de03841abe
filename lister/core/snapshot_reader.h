#pragma once
// A snapshot read as the listing it holds, one event at a time, never as a whole document: the
// tree -J shaped JSON that `--print ROOT --json FILE` writes (with --size and --time, sizes and
// times), which lists every folder's files and then its subfolders, each in listing order.
// Memory stays flat in the snapshot's size: a fixed buffer, one name per open level, a bounded
// nesting and bounded names. A snapshot's version is "snapshot_version" in the root folder's
// object, before its "contents" (so it is known before anything is compared); a snapshot
// without one is version 1.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lister/core/listed_entry.h"

namespace lister {

/// Why a snapshot cannot be used; the message names the file.
class SnapshotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SnapshotEvent {
  enum class Kind { BeginFolder, Entry, EndFolder, Finished };
  Kind kind = Kind::Finished;
  ListedEntry entry;  // BeginFolder and Entry; its name is valid until the next event
};

class JsonScanner;

class SnapshotReader {
 public:
  static constexpr std::uint64_t kVersion = 1;        // the newest version this reads
  static constexpr std::size_t kMostLevels = 16384;   // folders nested in one another
  static constexpr std::size_t kLongestName = 1024;   // bytes of an entry's name
  static constexpr std::size_t kLongestRoot = 65536;  // bytes of the root's path

  /// Opens snapshot `path`. Throws SnapshotError when it cannot be opened.
  explicit SnapshotReader(std::string path);
  ~SnapshotReader();
  SnapshotReader(const SnapshotReader&) = delete;
  SnapshotReader& operator=(const SnapshotReader&) = delete;

  /// The next event: the root folder begins first, Finished comes after its end (and after the
  /// document is checked to its end) and stays. Throws SnapshotError for anything that is not
  /// a snapshot of ours: not JSON, another shape, a bad name (empty, ".", "..", holding a
  /// separator or a NUL), entries out of listing order, nesting past kMostLevels, a newer
  /// version.
  const SnapshotEvent& Next();

  /// Hands every event left, up to Finished, to `events`.
  void ReadAll(ListingEvents& events);

  /// The path of the innermost folder open (the root's path and the names below it).
  std::string FolderPath() const;
  const std::string& path() const { return path_; }

 private:
  struct Level {
    std::string last;  // the name of the level's last entry, for the order
    bool lastFolder = false;
    bool any = false;
  };
  enum class State { Start, InContents, AfterItem, AfterRoot, Done };

  [[noreturn]] void Fail(const std::string& what) const;
  void ReadHead(bool root);
  void ReadTail();
  void CheckName(bool root);
  void CheckOrder();
  void Item();
  void CloseLevel();
  void Report();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<JsonScanner> in_;
  State state_ = State::Start;
  std::vector<Level> levels_;
  std::string name_;
  SnapshotEvent event_;
};

}  // namespace lister
