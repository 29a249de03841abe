#include "extractor/core/extraction.h"

#include "extractor/core/name_rules.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace extractor {

Extraction::Extraction(const ExtractOptions& options, std::int32_t& nCount, ExtractHooks hooks)
    : options_(options), m_nCount(nCount), hooks_(std::move(hooks)) {}

void Extraction::ExtractToFile(const FolderChain& folder, const std::string& outputPath) {
  m_nCount = 0;
  m_file.emplace(outputPath);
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
      FolderWalk walk(std::move(*opened), path, options_.hidden);
      const auto listing = walk.Next();
      if (listing->error && hooks_.unlisted) hooks_.unlisted(rootPath, listing->error);
      ExtractFolderRecursive(*listing, walk, path, shown);
    } else {
      int err = 0;
      const auto entries = opened->List(&err);
      if (err && hooks_.unlisted) hooks_.unlisted(rootPath, err);
      ExtractFolder(entries, path, shown);
    }
  }
  m_file->WriteSummary(m_nCount);
  m_file->Close();
  m_file.reset();
}

void Extraction::ExtractFolder(const std::vector<platform::Entry>& entries, std::string& path,
                               bool shown) {
  const std::size_t base = path.size();
  for (const auto& entry : entries) {
    if (!options_.hidden && entry.hidden) continue;
    if (entry.IsFolder()) continue;
    path.resize(base);
    path.append(entry.name);
    WriteEntry(path, base, shown);
  }
  path.resize(base);
}

void Extraction::ExtractFolderRecursive(const Listing& listing, FolderWalk& walk, std::string& path,
                                        bool shown) {
  const std::size_t base = path.size();
  for (const auto& entry : listing.entries) {
    path.resize(base);
    path.append(entry.name);
    if (hooks_.status) hooks_.status(path);
    if (!options_.hidden && entry.hidden) continue;
    if (entry.IsFolder()) {
      if (!IsEntered(entry, options_.hidden)) continue;  // a link to a folder: never entered
      const auto child = walk.Next();
      path += platform::kSeparator;
      if (child->error) Unlisted(path, child->error);
      ExtractFolderRecursive(*child, walk, path, shown && platform::IsDisplayable(entry.name));
      continue;
    }
    WriteEntry(path, base, shown);
  }
  path.resize(base);
}

void Extraction::WriteEntry(std::string_view path, std::size_t base, bool shown) {
  std::string_view text = options_.fullPath ? path : NameOf(path, platform::kSeparator);
  shown = (shown || !options_.fullPath) && platform::IsDisplayable(path.substr(base));
  // Cutting at a "." keeps displayable text displayable.
  if (!options_.extension) text = RemoveExtension(text, platform::kSeparator);
  m_file->WriteLine(text, shown);
  ++m_nCount;
}

void Extraction::Unlisted(std::string_view path, int err) {
  path.remove_suffix(1);  // the separator
  if (hooks_.unlisted) hooks_.unlisted(std::string(path), err);
}

}  // namespace extractor
