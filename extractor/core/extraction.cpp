#include "extractor/core/extraction.h"

#include "extractor/core/name_rules.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/walk_steps.h"

namespace extractor {
namespace {

bool EndsInSeparator(const std::string& path) {
  // By character: in code page 936 a name's last byte can have the separator's value.
  return !path.empty() && platform::FindLastChar(path, platform::kSeparator) + 1 == path.size();
}

}  // namespace

// Draws the line of every file of `folder` that is listed, on a reading thread of the walk.
void DrawLines(const platform::WalkFolder& folder, const ExtractOptions& options,
               FolderLines& lines) {
  // Each reading thread's own, so that drawing a folder allocates nothing once it has grown.
  thread_local std::string path;
  path = folder.path;
  if (!EndsInSeparator(path)) path += platform::kSeparator;
  const std::size_t base = path.size();
  // Checked once here, so each line needs only its own name checked.
  const bool folderShown = platform::IsDisplayable(path);
  platform::EachShownEntry(folder, [&](std::size_t i) {
    const platform::Entry& entry = folder.entries[i];
    if (entry.IsFolder()) return;
    path.resize(base);
    path.append(entry.name);
    std::string_view text =
        options.fullPath ? std::string_view(path) : NameOf(path, platform::kSeparator);
    const bool shown = (folderShown || !options.fullPath) && platform::IsDisplayable(entry.name);
    // Cutting at a "." keeps displayable text displayable.
    if (!options.extension) text = RemoveExtension(text, platform::kSeparator);
    lines.bytes.append(text);
    lines.ends.push_back(static_cast<std::uint32_t>(lines.bytes.size()));
    lines.shown.push_back(shown);
  });
}

namespace {}  // namespace

platform::Visit VisitOf(const platform::Entry& entry, const ExtractOptions& options) {
  if (entry.hidden && !options.hidden) return platform::Visit::Skip;
  if (entry.kind == platform::EntryKind::Folder && options.subfolders && !entry.system) {
    return platform::Visit::Enter;
  }
  return platform::Visit::Show;
}

platform::Visit VisitOf(const platform::Entry& entry, const ExtractOptions& options,
                        const ExtractRules& rules, std::size_t depth) {
  return rules.Apply(VisitOf(entry, options), entry, depth);
}

Extraction::Extraction(const ExtractOptions& options, std::int32_t& nCount, ExtractHooks hooks,
                       std::size_t readers, ExtractListing listing)
    : options_(options),
      m_nCount(nCount),
      hooks_(std::move(hooks)),
      readers_(readers),
      listing_(std::move(listing)) {}

void Extraction::ExtractToFile(const FolderChain& folder, const std::string& outputPath) {
  m_nCount = 0;
  const bool csv = listing_.format == ListFormat::Csv;
  const int fd = listing_.streamFd;
  if (csv) {
    fd < 0 ? csv_.emplace(outputPath, listing_.csv)
           : csv_.emplace(platform::FileWriter::OnStream(fd, outputPath), listing_.csv);
  } else {
    fd < 0 ? m_file.emplace(outputPath)
           : m_file.emplace(platform::FileWriter::OnStream(fd, outputPath));
  }
  std::optional<platform::Folder> opened;
  try {
    opened.emplace(folder.Open());
  } catch (const platform::SystemError& e) {
    if (hooks_.unlisted) hooks_.unlisted(e.path(), e.error());
  }
  if (opened) {
    platform::WalkRules rules;
    const ExtractOptions options = options_;
    if (listing_.rules.Active()) {
      const ExtractRules* r = &listing_.rules;
      rules.visit = [options, r](const platform::Entry& e, const platform::WalkPlace& place) {
        return VisitOf(e, options, *r, place.depth);
      };
    } else {
      rules.visit = [options](const platform::Entry& e, const platform::WalkPlace&) {
        return VisitOf(e, options);
      };
    }
    // The records carry each file's size and time, read with the listing.
    if (csv) rules.sizes = platform::WalkSizes::Always;
    rules.choices = listing_.walk;
    if (hooks_.waiting) {
      rules.waiting = [this] {
        hooks_.waiting();
        return true;
      };
    }
    // A single folder is read at once; only a walk through subfolders has any to read ahead.
    // A window that waits has it read on a thread of the walk's, so that it can repaint.
    rules.threads = options_.subfolders ? readers_ : (hooks_.waiting && readers_ > 0 ? 1 : 0);
    Steps steps(std::move(*opened), std::move(rules),
                [options](const platform::WalkFolder& f, FolderLines& lines) {
                  DrawLines(f, options, lines);
                });
    ExtractFolders(steps);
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

void Extraction::ExtractFolders(Steps& steps) {
  // Every entry's full path, for the status, and only when it is wanted: the flat mode never
  // shows one.
  const bool status = hooks_.status && options_.subfolders;
  // The path of the folder of the step, ending in the separator, made again whenever the walk
  // comes to another folder.
  std::string path;
  const platform::WalkFolder* pathOf = nullptr;
  std::string record;  // a CSV record's full path
  Steps::Step step;
  while (steps.Next(step)) {
    const platform::WalkFolder& folder = *step.folder;
    switch (step.kind) {
      case platform::WalkStep::NotEntered:
        if (hooks_.entered) hooks_.entered(folder.path);
        Unlisted(folder.path, folder.error);
        continue;
      case platform::WalkStep::Begin:
        if (step.Depth() > 0 && hooks_.entered) hooks_.entered(steps.Path());
        if (folder.error) Unlisted(steps.Path(), folder.error);
        if (hooks_.unreadIgnoreFile) {
          for (const platform::SystemError& unread : folder.unreadIgnoreFiles) {
            hooks_.unreadIgnoreFile(unread);
          }
        }
        continue;
      case platform::WalkStep::End: continue;
      case platform::WalkStep::Entry: break;
    }
    if (pathOf != &folder) {
      path.assign(steps.Path());
      if (!EndsInSeparator(path)) path += platform::kSeparator;
      pathOf = &folder;
    }
    const std::size_t base = path.size();
    const platform::Entry& entry = step.entry();
    if (status) {
      path.append(entry.name);
      hooks_.status(path);
      path.resize(base);
    }
    if (entry.IsFolder() || step.visit() == platform::Visit::Skip) continue;
    FolderLines& lines = *step.made;
    const std::size_t k = lines.next++;
    const std::size_t begin = k == 0 ? 0 : lines.ends[k - 1];
    const std::string_view text =
        std::string_view(lines.bytes).substr(begin, lines.ends[k] - begin);
    if (csv_) {
      record.assign(path).append(entry.name);
      const bool read = folder.sizesRead;
      csv_->WriteRow(text, record, read ? folder.sizes[step.index] : 0,
                     read ? folder.modified[step.index] : platform::kUnknownTime);
    } else {
      m_file->WriteLine(text, lines.shown[k]);
    }
    ++m_nCount;
    // Written whole: long lines (full paths deep down) are not kept while the walk goes below.
    if (lines.next == lines.ends.size()) steps.LetGo();
  }
}

void Extraction::Unlisted(const std::string& path, int error) {
  if (hooks_.unlisted) hooks_.unlisted(path, error);
}

}  // namespace extractor
