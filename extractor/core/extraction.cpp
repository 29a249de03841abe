#include "extractor/core/extraction.h"

#include "extractor/core/name_rules.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace extractor {

Extraction::Extraction(const ExtractOptions& options, std::int32_t& nCount, ExtractHooks hooks,
                       ExtractListing listing)
    : options_(options), m_nCount(nCount), hooks_(std::move(hooks)), listing_(std::move(listing)) {}

void Extraction::ExtractToFile(const FolderChain& folder, const std::string& outputPath) {
  m_nCount = 0;
  const bool csv = listing_.format == ListFormat::Csv;
  if (csv) {
    csv_.emplace(outputPath);
  } else {
    m_file.emplace(outputPath);
  }
  std::optional<platform::Folder> opened;
  try {
    opened.emplace(folder.Open());
  } catch (const platform::SystemError& e) {
    if (hooks_.unlisted) hooks_.unlisted(e.path(), e.error());
  }
  if (opened) {
    std::string path = folder.Path();
    // Checked once here, so each line needs only its own name checked.
    const bool shown = platform::IsDisplayable(path);
    const std::string rootPath = opened->path();
    if (options_.subfolders) {
      // Read ahead on a second thread unless a fault hook watches, so a hook sees the calls
      // in step with the lines.
      FolderReadAhead walk(FolderWalk(std::move(*opened), path, options_.hidden,
                                      FolderWalk::kMaxOpen, &listing_.rules, csv),
                           !platform::FaultHookInstalled());
      auto listing = walk.Next();
      if (listing->error && hooks_.unlisted) hooks_.unlisted(rootPath, listing->error);
      ExtractFolderRecursive(std::move(listing), walk, path, shown);
    } else {
      int err = 0;
      const auto entries = opened->List(&err);
      if (err && hooks_.unlisted) hooks_.unlisted(rootPath, err);
      ExtractFolder(entries, path, shown, *opened);
    }
  }
  if (csv_) {
    csv_->Close();
    csv_.reset();
    return;
  }
  m_file->WriteSummary(m_nCount);
  m_file->Close();
  m_file.reset();
}

void Extraction::ExtractFolder(const std::vector<platform::Entry>& entries, std::string& path,
                               bool shown, const platform::Folder& folder) {
  const std::size_t base = path.size();
  for (const auto& entry : entries) {
    if (!Lists(entry)) continue;
    if (entry.IsFolder()) continue;
    path.resize(base);
    path.append(entry.name);
    if (csv_) {
      const platform::FileInfo info = folder.Info(entry.name);
      WriteEntry(path, base, shown, &info);
    } else {
      WriteEntry(path, base, shown);
    }
  }
  path.resize(base);
}

void Extraction::ExtractFolderRecursive(std::shared_ptr<const Listing> listing,
                                        FolderReadAhead& walk, std::string& path, bool shown) {
  struct Frame {
    std::shared_ptr<const Listing> listing;
    std::size_t next;   // the entry to handle next
    std::size_t base;   // the folder's path is path up to here, ending in the separator
    bool shown;         // that path is displayable as it is
    std::size_t level;  // of the folder's entries: the listed folder's are level 1
  };
  const std::size_t start = path.size();
  std::vector<Frame> frames{{std::move(listing), 0, start, shown, 1}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == frame.listing->entries.size()) {
      frames.pop_back();
      continue;
    }
    // The listing is shared and never changes, so the entry outlives a push onto frames.
    const platform::Entry& entry = frame.listing->entries[frame.next++];
    path.resize(frame.base);
    path.append(entry.name);
    if (hooks_.status) hooks_.status(path);
    if (!Lists(entry)) continue;
    if (entry.IsFolder()) {
      // A link to a folder, the system's own folder, one past the depth limit: never entered.
      if (!IsEntered(entry, options_.hidden, &listing_.rules, frame.level)) continue;
      auto child = walk.Next();
      path += platform::kSeparator;
      if (hooks_.entered) hooks_.entered(path);
      if (child->error) Unlisted(path, child->error);
      const bool childShown = frame.shown && platform::IsDisplayable(entry.name);
      const std::size_t level = frame.level + 1;
      frames.push_back({std::move(child), 0, path.size(), childShown, level});
      continue;
    }
    const std::size_t index = static_cast<std::size_t>(&entry - frame.listing->entries.data());
    WriteEntry(
        path, frame.base, frame.shown,
        csv_ && index < frame.listing->infos.size() ? &frame.listing->infos[index] : nullptr);
  }
  path.resize(start);
}

void Extraction::WriteEntry(std::string_view path, std::size_t base, bool shown,
                            const platform::FileInfo* info) {
  std::string_view text = options_.fullPath ? path : NameOf(path, platform::kSeparator);
  shown = (shown || !options_.fullPath) && platform::IsDisplayable(path.substr(base));
  // Cutting at a "." keeps displayable text displayable.
  if (!options_.extension) text = RemoveExtension(text, platform::kSeparator);
  if (csv_) {
    const platform::FileInfo none;
    const platform::FileInfo& of = info ? *info : none;
    csv_->WriteRow(text, path, of.size, of.modified);
  } else {
    m_file->WriteLine(text, shown);
  }
  ++m_nCount;
}

void Extraction::Unlisted(std::string_view path, int err) {
  path.remove_suffix(1);  // the separator
  if (hooks_.unlisted) hooks_.unlisted(std::string(path), err);
}

}  // namespace extractor
