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
#include "extractor/core/folder_read_ahead.h"
#include "extractor/core/name_list.h"

namespace extractor {

/// The four check boxes, as an extraction reads them once at its start.
struct ExtractOptions {
  bool fullPath = false;    // "全路径": a line holds the full path, else the name alone
  bool subfolders = false;  // "子目录": the files of every subfolder at every depth too
  bool extension = false;   // "扩展名": names keep their extension
  bool hidden =
      false;  // "隐藏文件": hidden entries count; else skipped, hidden folders not entered
};

/// What an extraction tells its caller while it runs. Either may be empty.
struct ExtractHooks {
  /// Every entry the walk through subfolders meets, as its full path, before any test (skipped
  /// entries included). Not called in the flat mode. The view is valid during the call only.
  std::function<void(std::string_view path)> status;
  /// A folder that could not be entered or read whole (its path, the errno). It contributes
  /// the lines read before the failure, if any, and the walk goes on.
  std::function<void(const std::string& path, int err)> unlisted;
  /// Each folder the walk through subfolders enters below the listed one, as its path ending
  /// in the separator, before its entries.
  std::function<void(std::string_view path)> entered;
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
};

class Extraction {
 public:
  /// `options` are copied here, so the run never sees later changes. `nCount` is the caller's
  /// counter: set to 0 when a list starts and raised by one per line written.
  Extraction(const ExtractOptions& options, std::int32_t& nCount, ExtractHooks hooks = {},
             ExtractListing listing = {});

  /// Writes the whole list for `folder` to `outputPath`: the file's name exists first (created
  /// empty when missing), so it lists itself when it lies in the listed tree; then one line per
  /// file in listing order, depth first with subfolders; then the summary. A folder that cannot be
  /// listed gives no lines. Throws OutputError when the file cannot be created or a write
  /// fails; the list is complete on disk exactly when this returns normally.
  void ExtractToFile(const FolderChain& folder, const std::string& outputPath);

 private:
  /// The folder's own files. `path` holds the folder path ending in the separator; `shown`
  /// says it is displayable as it is. `folder` is asked for the files' sizes and times for CSV.
  void ExtractFolder(const std::vector<platform::Entry>& entries, std::string& path, bool shown,
                     const platform::Folder& folder);
  /// The files of `listing` and, at the point each subfolder comes up in it, the lines of
  /// that subfolder's subtree, whose listings `walk` gives in turn. `path` holds the folder
  /// path ending in the separator; it is used as scratch and left as it came. Depth first with
  /// a stack of its own, so no depth of tree can exhaust the call stack.
  void ExtractFolderRecursive(std::shared_ptr<const Listing> listing, FolderReadAhead& walk,
                              std::string& path, bool shown);
  /// Writes the line (or record, with `info`) for the entry whose full path is `path`, its
  /// name starting at `base`.
  void WriteEntry(std::string_view path, std::size_t base, bool shown,
                  const platform::FileInfo* info = nullptr);
  /// Whether a file entry is listed.
  bool Lists(const platform::Entry& entry) const {
    return (options_.hidden || !entry.hidden) && !listing_.rules.Excludes(entry.name);
  }
  /// Tells the caller that folder `path` (ending in the separator) could not be read whole.
  void Unlisted(std::string_view path, int err);

  const ExtractOptions options_;
  std::int32_t& m_nCount;
  ExtractHooks hooks_;
  const ExtractListing listing_;
  std::optional<NameList> m_file;
  std::optional<CsvList> csv_;
};

}  // namespace extractor
