#pragma once
// The shape of a run as events, for the outputs that need the tree's structure rather than its
// drawn lines (the JSON document, the counts of the summary and the progress line).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/folder.h"

namespace lister {

class TreeEvents {
 public:
  virtual ~TreeEvents() = default;
  /// A folder gets a node: one that is entered, or one drawn without being entered (a link to a
  /// folder, a folder at the depth limit), whose CloseFolder() then follows at once. `path` is
  /// its full path; `name` its name in its parent's listing (for the root: its path). The views
  /// are valid during the call only.
  virtual void OpenFolder(std::string_view path, std::string_view name) = 0;
  /// With `--du`: the total of the folder whose OpenFolder comes next.
  virtual void FolderSize(std::uint64_t /*bytes*/) {}
  /// A file that is listed, with its size when the run reads sizes.
  virtual void File(std::string_view name, std::optional<std::uint64_t> size) = 0;
  /// The innermost open folder ends (also when the run is stopped).
  virtual void CloseFolder() = 0;
  /// A folder that could not be entered and was skipped: it keeps its line and gets an empty
  /// node. `error` is the errno.
  virtual void SkippedFolder(std::string_view path, std::string_view name, int error) = 0;
  /// A listed entry whose `type` is not plain: a link (`folder` when it names a folder, which
  /// is drawn as a folder and never entered), a FIFO, a socket or a device; `path` is its full
  /// path. By default it is told as it is drawn: as a folder opened and closed, or as a file.
  /// Under --time: the time of the last change of the entry told next by File() or Special(),
  /// in seconds since 1970 (UTC); not told when it could not be read.
  virtual void Modified(std::int64_t seconds) { (void)seconds; }
  virtual void Special(std::string_view path, std::string_view name, platform::EntryType type,
                       bool folder, std::optional<std::uint64_t> size) {
    (void)type;
    if (folder) {
      OpenFolder(path, name);
      CloseFolder();
    } else {
      File(name, size);
    }
  }
};

/// Passes every event on to each of a few listeners, in order.
class TreeEventsFanOut : public TreeEvents {
 public:
  void Add(TreeEvents* events) {
    if (events) all_.push_back(events);
  }
  bool Empty() const { return all_.empty(); }
  void OpenFolder(std::string_view path, std::string_view name) override {
    for (auto* e : all_) e->OpenFolder(path, name);
  }
  void FolderSize(std::uint64_t bytes) override {
    for (auto* e : all_) e->FolderSize(bytes);
  }
  void File(std::string_view name, std::optional<std::uint64_t> size) override {
    for (auto* e : all_) e->File(name, size);
  }
  void CloseFolder() override {
    for (auto* e : all_) e->CloseFolder();
  }
  void SkippedFolder(std::string_view path, std::string_view name, int error) override {
    for (auto* e : all_) e->SkippedFolder(path, name, error);
  }
  void Modified(std::int64_t seconds) override {
    for (auto* e : all_) e->Modified(seconds);
  }
  void Special(std::string_view path, std::string_view name, platform::EntryType type, bool folder,
               std::optional<std::uint64_t> size) override {
    for (auto* e : all_) e->Special(path, name, type, folder, size);
  }

 private:
  std::vector<TreeEvents*> all_;
};

}  // namespace lister
