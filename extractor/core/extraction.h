#pragma once
// One extraction: writes the names of a folder's files, or of its whole subtree, to a name
// list, applying the four options.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/core/csv_list.h"
#include "extractor/core/extract_rules.h"
#include "extractor/core/folder_chain.h"
#include "extractor/core/name_list.h"
#include "platform/error.h"
#include "platform/walk.h"
#include "platform/walk_choices.h"
#include "platform/walk_steps.h"

namespace extractor {

/// The four check boxes, as an extraction reads them once at its start.
struct ExtractOptions {
  bool fullPath = false;    // "全路径": a line holds the full path, else the name alone
  bool subfolders = false;  // "子目录": the files of every subfolder at every depth too
  bool extension = false;   // "扩展名": names keep their extension
  bool hidden =
      false;  // "隐藏文件": hidden entries count; else skipped, hidden folders not entered
};

/// What the walk does with `entry`: a hidden entry is skipped unless hidden entries count; a real
/// folder is entered with subfolders (a link to a folder never is, nor the system's own folder,
/// lost+found at a mount point's root); everything else is shown.
platform::Visit VisitOf(const platform::Entry& entry, const ExtractOptions& options);

/// VisitOf with `rules`, for an entry of a folder at `depth` (the listed folder's entries are
/// level `depth` + 1 = 1): an excluded name is skipped, a folder past the depth limit not
/// entered.
platform::Visit VisitOf(const platform::Entry& entry, const ExtractOptions& options,
                        const ExtractRules& rules, std::size_t depth);

/// What an extraction tells its caller while it runs. Either may be empty.
struct ExtractHooks {
  /// Every entry the walk through subfolders meets, as its full path, before any test (skipped
  /// entries included). Not called in the flat mode. The view is valid during the call only.
  std::function<void(std::string_view path)> status;
  /// A folder that could not be entered or read whole (its path, the errno). It contributes
  /// the lines read before the failure, if any, and the walk goes on.
  std::function<void(const std::string& path, int err)> unlisted;
  /// Each folder the walk through subfolders enters below the listed one, by its path, before
  /// its entries.
  std::function<void(std::string_view path)> entered;
  /// Runs about every 20 ms while the walk waits for a folder still being read (a folder of a
  /// million entries takes a second), so that a window can repaint; empty: the walk just waits.
  std::function<void()> waiting;
  /// An ignore file that exists but could not be read (WalkChoices::gitignore), at the folder
  /// it belongs to; its rules are left out and the walk goes on.
  std::function<void(const platform::SystemError& unread)> unreadIgnoreFile;
};

/// How the list is written.
enum class ListFormat {
  Lines,  // one line per file and the summary
  Csv,    // CsvList's records, no summary
};

/// What the command line adds to an extraction.
struct ExtractListing {
  ExtractRules rules;
  ListFormat format = ListFormat::Lines;
  CsvForm csv;        // with ListFormat::Csv
  int streamFd = -1;  // the list goes to this open descriptor (standard output), not to a file
  platform::WalkChoices walk = {};  // one file system, .gitignore, following links
};

/// The lines of one folder's files in listing order, made on a reading thread of the walk, and
/// how many of them are written.
struct FolderLines {
  std::string bytes;
  std::vector<std::uint32_t> ends;
  std::vector<bool> shown;  // the line is displayable as it is
  std::size_t next = 0;
  /// The bytes of its lines, which a long listing is let go for.
  std::size_t Bytes() const { return bytes.capacity(); }
  void Clear() {
    bytes.clear();
    ends.clear();
    shown.clear();
    next = 0;
  }
};

class Extraction {
 public:
  /// `options` are copied here, so the run never sees later changes. `nCount` is the caller's
  /// counter: set to 0 when a list starts and raised by one per line written. `readers` are
  /// the threads that read the folders (platform::WalkRules::threads); 0 reads each one when
  /// the list comes to it. The list is the same either way.
  Extraction(const ExtractOptions& options, std::int32_t& nCount, ExtractHooks hooks = {},
             std::size_t readers = platform::WalkRules::DefaultWalkThreads(),
             ExtractListing listing = {});

  /// Writes the whole list for `folder` to `outputPath`: the file's name exists first (created
  /// empty when missing), so it lists itself when it lies in the listed tree; then one line per
  /// file in listing order, depth first with subfolders; then the summary. A folder that cannot be
  /// listed gives no lines. Throws OutputError when the file cannot be created or a write
  /// fails; the list is complete on disk exactly when this returns normally.
  void ExtractToFile(const FolderChain& folder, const std::string& outputPath);

 private:
  using Steps = platform::WalkSteps<FolderLines>;
  /// The lines of the folders in the walk's order: at each file its line.
  void ExtractFolders(Steps& steps);
  /// Tells the caller that folder `path` could not be entered or read whole.
  void Unlisted(const std::string& path, int error);

  const ExtractOptions options_;
  std::int32_t& m_nCount;
  ExtractHooks hooks_;
  std::size_t readers_;
  const ExtractListing listing_;
  std::optional<NameList> m_file;
  std::optional<CsvList> csv_;
};

}  // namespace extractor
