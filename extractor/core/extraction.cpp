#include "extractor/core/extraction.h"

#include "extractor/core/name_rules.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace extractor {
namespace {

// The lines of one folder's files in listing order, made on a reading thread of the walk.
struct FolderLines {
  std::string bytes;
  std::vector<std::uint32_t> ends;
  std::vector<bool> shown;  // the line is displayable as it is
  void Clear() {
    bytes.clear();
    ends.clear();
    shown.clear();
  }
};

bool EndsInSeparator(const std::string& path) {
  // By character: in code page 936 a name's last byte can have the separator's value.
  return !path.empty() && platform::FindLastChar(path, platform::kSeparator) + 1 == path.size();
}

// Draws the line of every file of `folder` that is listed.
void DrawLines(platform::WalkFolder& folder, const ExtractOptions& options) {
  // A folder drawn before and given back comes again with its lines' memory.
  std::shared_ptr<FolderLines> lines = platform::PreparedToReuse<FolderLines>(folder);
  // Each reading thread's own, so that drawing a folder allocates nothing once it has grown.
  thread_local std::string path;
  path = folder.path;
  if (!EndsInSeparator(path)) path += platform::kSeparator;
  const std::size_t base = path.size();
  // Checked once here, so each line needs only its own name checked.
  const bool folderShown = platform::IsDisplayable(path);
  for (std::size_t i = 0; i < folder.entries.size(); ++i) {
    // A walk being dropped uses nothing more of it: a folder of a million entries stops here.
    if (i % 4096 == 4095 && folder.Dropped()) return;
    const platform::Entry& entry = folder.entries[i];
    if (entry.IsFolder() || folder.visits[i] == platform::Visit::Skip) continue;
    path.resize(base);
    path.append(entry.name);
    std::string_view text =
        options.fullPath ? std::string_view(path) : NameOf(path, platform::kSeparator);
    const bool shown = (folderShown || !options.fullPath) && platform::IsDisplayable(entry.name);
    // Cutting at a "." keeps displayable text displayable.
    if (!options.extension) text = RemoveExtension(text, platform::kSeparator);
    lines->bytes.append(text);
    lines->ends.push_back(static_cast<std::uint32_t>(lines->bytes.size()));
    lines->shown.push_back(shown);
  }
  folder.prepared = std::move(lines);
}

// A folder path longer than this is not kept while the walk is below the folder.
constexpr std::size_t kKeptPath = 4096;

}  // namespace

platform::Visit VisitOf(const platform::Entry& entry, const ExtractOptions& options) {
  if (entry.hidden && !options.hidden) return platform::Visit::Skip;
  if (entry.kind == platform::EntryKind::Folder && options.subfolders && !entry.system) {
    return platform::Visit::Enter;
  }
  return platform::Visit::Show;
}

platform::Visit VisitOf(const platform::Entry& entry, const ExtractOptions& options,
                        const ExtractRules& rules, std::size_t depth) {
  const platform::Visit visit = VisitOf(entry, options);
  if (visit == platform::Visit::Skip || rules.Excludes(entry.name)) return platform::Visit::Skip;
  if (visit == platform::Visit::Enter && !rules.Enters(depth + 1)) return platform::Visit::Show;
  return visit;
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
    rules.prepare = [options](platform::WalkFolder& f) { DrawLines(f, options); };
    if (hooks_.waiting) {
      rules.waiting = [this] {
        hooks_.waiting();
        return true;
      };
    }
    // A single folder is read at once; only a walk through subfolders has any to read ahead.
    // A window that waits has it read on a thread of the walk's, so that it can repaint.
    rules.threads = options_.subfolders ? readers_ : (hooks_.waiting && readers_ > 0 ? 1 : 0);
    platform::Walk walk(std::move(*opened), std::move(rules));
    ExtractFolders(walk);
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

void Extraction::ExtractFolders(platform::Walk& walk) {
  struct Frame {
    std::unique_ptr<platform::WalkFolder> folder;
    const FolderLines* lines;
    std::size_t next = 0;  // the entry to handle next
    std::size_t line = 0;  // its line, when it is a file
    std::size_t base;      // the folder's path is path up to here, ending in the separator
  };
  // Every entry's full path, for the status, and only when it is wanted: the flat mode never
  // shows one.
  const bool status = hooks_.status && options_.subfolders;
  // The deepest folder's path, ending in the separator, that every folder's begins with: a
  // deep folder's own copy would make memory grow with the square of the depth.
  std::string path;
  std::string record;  // a CSV record's full path
  std::vector<Frame> frames;
  const auto enter = [&](std::unique_ptr<platform::WalkFolder> folder) {
    if (!frames.empty() && hooks_.entered) hooks_.entered(folder->path);
    if (folder->error) Unlisted(*folder);
    path.assign(folder->path);
    if (!EndsInSeparator(path)) path += platform::kSeparator;
    if (folder->path.capacity() > kKeptPath) std::string().swap(folder->path);
    const auto* lines = static_cast<const FolderLines*>(folder->prepared.get());
    frames.push_back({std::move(folder), lines, 0, 0, path.size()});
  };
  enter(walk.Next());
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const platform::WalkFolder& folder = *frame.folder;
    if (frame.next == folder.entries.size()) {
      walk.Recycle(std::move(frame.folder));
      frames.pop_back();
      continue;
    }
    const std::size_t i = frame.next++;
    const platform::Entry& entry = folder.entries[i];
    path.resize(frame.base);
    if (status) {
      path.append(entry.name);
      hooks_.status(path);
      path.resize(frame.base);
    }
    const platform::Visit visit = folder.visits[i];
    if (visit == platform::Visit::Enter) {
      enter(walk.Next());
    } else if (visit == platform::Visit::Show && !entry.IsFolder()) {
      const std::size_t k = frame.line++;
      const std::size_t begin = k == 0 ? 0 : frame.lines->ends[k - 1];
      const std::string_view text =
          std::string_view(frame.lines->bytes).substr(begin, frame.lines->ends[k] - begin);
      if (csv_) {
        record.assign(path).append(entry.name);
        const bool read = folder.sizesRead;
        csv_->WriteRow(text, record, read ? folder.sizes[i] : 0,
                       read ? folder.modified[i] : platform::kUnknownTime);
      } else {
        m_file->WriteLine(text, frame.lines->shown[k]);
      }
      ++m_nCount;
      // Written whole: long lines (full paths deep down) are not kept while the walk goes below.
      if (frame.line == frame.lines->ends.size() && frame.lines->bytes.capacity() > kKeptPath) {
        frame.lines = nullptr;
        frame.folder->prepared.reset();
      }
    }
  }
}

void Extraction::Unlisted(const platform::WalkFolder& folder) {
  if (hooks_.unlisted) hooks_.unlisted(folder.path, folder.error);
}

}  // namespace extractor
