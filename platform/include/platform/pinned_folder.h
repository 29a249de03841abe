#pragma once
// A folder held open for the whole life of a program, so that every later file written there
// lands in the folder that passed the test, whatever is renamed or linked in its place since.
#include <optional>
#include <string>

namespace platform {

class PinnedFolder {
 public:
  /// Opens the folder `path` without following a final link (a link the user made is resolved
  /// first) once it passes the data folder's test: the folder is the user's own and no one else
  /// may write to it, and every folder above it is the user's or the superuser's and writable by
  /// no one else (a sticky folder excepted: others may not rename what is not theirs there).
  /// Returns nothing and, with `problem`, says why ("PATH: writable by other users").
  /// On Windows the folder is taken by its path.
  static std::optional<PinnedFolder> Open(const std::string& path, std::string* problem = nullptr);
  ~PinnedFolder();
  PinnedFolder(PinnedFolder&& other) noexcept;
  PinnedFolder& operator=(PinnedFolder&& other) noexcept;
  PinnedFolder(const PinnedFolder&) = delete;
  PinnedFolder& operator=(const PinnedFolder&) = delete;

  /// The path the folder was opened by (for messages and readers).
  const std::string& path() const { return path_; }
  /// POSIX: the open descriptor; Windows: -1.
  int handle() const { return handle_; }
  /// "" while the folder still passes the test it passed when opened and its path still leads
  /// to it; else why not, worded as Open() words it.
  std::string Recheck() const;
  /// True when the folder holds an entry `name` (a final link not followed).
  bool Holds(const std::string& name) const;
  /// Removes the file `name` from the folder; a failure is ignored.
  void Remove(const std::string& name) const;

 private:
  PinnedFolder(std::string path, int handle) : path_(std::move(path)), handle_(handle) {}
  std::string path_;
  int handle_ = -1;
};

}  // namespace platform
