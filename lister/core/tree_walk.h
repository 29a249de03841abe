#pragma once
// The depth-first walk of one run: text lines and document nodes for every folder and file.
#include <functional>
#include <string>
#include <vector>

#include "lister/core/folder_reader.h"
#include "lister/core/line_sink.h"
#include "lister/core/listing_rules.h"
#include "lister/core/prefix.h"
#include "lister/core/run_options.h"
#include "lister/core/tree_events.h"

namespace lister {

/// What a walk talks to. `document` may be null (no document is kept). `yield` runs at the
/// points where pending user-interface events may run. The walk polls `stopRequested`.
struct WalkHooks {
  const RunOptions& options;
  LineSink& text;
  LineSink* document;
  std::function<void()> yield;
  const int& stopRequested;
  /// Read the folders ahead on a second thread (see ReadAheadReader); the lines and nodes
  /// delivered are the same either way.
  bool readAhead;
  /// Left-out names and the depth limit; null: none.
  const ListingRules* rules;
  /// Told the tree's shape; null: nobody listens.
  TreeEvents* events;
  /// Read every listed file's size for the events, shown or not.
  bool readSizes;
  /// Asked when a subfolder cannot be entered; empty: the walk throws.
  std::function<UnreadableFolder(const std::string& path, int error)> unreadable;
};

class TreeWalk {
 public:
  explicit TreeWalk(const WalkHooks& hooks) : hooks_(hooks) {}

  /// Walks folder `path` and everything below it, depth first. Each folder is read once;
  /// its files (matching the mask, hidden ones too) come first, then each subfolder that is
  /// not hidden: its line, then its walk. A link to a folder gets a line and an empty node
  /// and is never entered. A folder that cannot be read yields nothing, silently. Every node
  /// opened is closed, also when stopped. Throws platform::SystemError when a folder cannot
  /// be entered; the lines already delivered stay delivered. A thread reading ahead has ended
  /// when this returns or throws.
  void WalkDir(const std::string& path);

 private:
  // One open folder. Its path, the columns of its prefix and the stem of its files' links are
  // the beginnings, up to these ends, of path_, columns_ and stem_, which hold the deepest
  // folder's: memory grows with the depth, not with its square.
  struct Frame {
    std::size_t end;
    std::size_t columnsEnd;
    std::size_t stemEnd;
    std::size_t lastNameWidth;
    std::vector<platform::Entry> subfolders;
    std::size_t next = 0;
  };

  void Walk(FolderReader& reader, const std::string& path);
  void Enter(FolderReader& reader, std::string path, std::string_view name);
  /// Enters subfolder `entry` of the deepest folder; false when it could not be entered and
  /// was skipped (throws when it is not to be skipped).
  bool EnterChild(FolderReader& reader, const platform::Entry& entry, std::string& path);
  /// Whether a subfolder at `level` is entered by the run's rules.
  bool Enters(const platform::Entry& subfolder, std::size_t level) const;
  bool Lists(const platform::Entry& entry) const {
    return !hooks_.rules || !hooks_.rules->Excludes(entry.name);
  }
  void Push(std::string path, std::vector<platform::Entry> subfolders);
  void RedrawColumns();
  void Leave(FolderReader& reader);
  void ListFiles(const FolderListing& listing, FolderReader& reader);
  void WalkLink(const std::string& path, std::string_view name);
  /// Sets line_ to the prefix of the deepest folder, drawn with the glyphs in effect now.
  void Prefix(PrefixMode mode);
  void Document(std::string_view line);
  bool Stopping() const { return hooks_.stopRequested != 0; }

  WalkHooks hooks_;
  std::vector<Frame> frames_;
  std::string path_;
  std::string columns_;
  std::string stem_;  // FileUrlStem of the deepest folder, when a document is made
  Glyphs given_;      // the glyphs last read, and their display form
  Glyphs shown_;
  Glyphs drawn_;      // the vertical and space glyphs columns_ is drawn with
  std::string line_;  // scratch for text lines
  std::string node_;  // scratch for document lines
};

}  // namespace lister
