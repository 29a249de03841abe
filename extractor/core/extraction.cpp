#include "extractor/core/extraction.h"

#include "extractor/core/name_rules.h"
#include "platform/error.h"
#include "platform/paths.h"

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
    if (options_.subfolders) {
      ExtractFolderRecursive(*opened, path);
    } else {
      ExtractFolder(*opened, path);
    }
  }
  m_file->WriteSummary(m_nCount);
  m_file->Close();
  m_file.reset();
}

std::vector<platform::Entry> Extraction::List(const platform::Folder& folder) {
  int err = 0;
  auto entries = folder.List(&err);
  if (err != 0 && hooks_.unlisted) hooks_.unlisted(folder.path(), err);
  return entries;
}

void Extraction::ExtractFolder(const platform::Folder& folder, std::string& path) {
  const std::size_t base = path.size();
  for (const auto& entry : List(folder)) {
    if (!options_.hidden && entry.hidden) continue;
    if (entry.IsFolder()) continue;
    path.resize(base);
    path.append(entry.name);
    WriteEntry(path);
  }
  path.resize(base);
}

void Extraction::ExtractFolderRecursive(const platform::Folder& folder, std::string& path) {
  const std::size_t base = path.size();
  for (const auto& entry : List(folder)) {
    path.resize(base);
    path.append(entry.name);
    if (hooks_.status) hooks_.status(path);
    if (!options_.hidden && entry.hidden) continue;
    if (entry.kind == platform::EntryKind::FolderLink)
      continue;  // shown as a folder, never entered
    if (entry.kind == platform::EntryKind::Folder) {
      std::optional<platform::Folder> child;
      try {
        child.emplace(folder.OpenChild(entry.name, path));
      } catch (const platform::SystemError& e) {
        if (hooks_.unlisted) hooks_.unlisted(e.path(), e.error());
        continue;
      }
      path += platform::kSeparator;
      ExtractFolderRecursive(*child, path);
      continue;
    }
    WriteEntry(path);
  }
  path.resize(base);
}

void Extraction::WriteEntry(std::string_view path) {
  std::string_view text = options_.fullPath ? path : NameOf(path, platform::kSeparator);
  if (!options_.extension) text = RemoveExtension(text, platform::kSeparator);
  m_file->WriteLine(text);
  ++m_nCount;
}

}  // namespace extractor
