/*
 * Compares two listings by reading the earlier listing's events in step with the later listing's
 * callbacks. old_ holds the earlier event at hand, and each open later-side folder has one Frame.
 * Before each later item, every earlier item that sorts before it is reported removed. A matching
 * name and type is then compared, and anything else is reported added. A frame's Side decides how
 * its contents are handled. Folders on the way to a change are sent by Announce just before the
 * first report below them, and announced records which ones went out.
 */
#include "lister/core/tree_compare.h"

#include <stdexcept>

#include "platform/folder.h"
#include "platform/paths.h"

namespace lister {
namespace {

using Kind = SnapshotEvent::Kind;

// The walk's order within a folder: its files, then its subfolders, each in listing order.
bool Before(bool aFolder, std::string_view a, bool bFolder, std::string_view b) {
  // Files come before folders whatever their names: Before(false, "z", true, "a") is true.
  if (aFolder != bFolder) return bFolder;
  return platform::ListingLess(a, b);
}

ReportedEntry Reported(const ListedEntry& entry, Change change) {
  ReportedEntry r;
  r.name = entry.name;
  r.type = entry.type;
  r.folder = entry.folder;
  r.change = change;
  r.size = entry.size;
  r.modified = entry.modified;
  return r;
}

}  // namespace

std::string_view ChangeName(Change change) {
  switch (change) {
    case Change::Added: return "added";
    case Change::Removed: return "removed";
    case Change::Changed: return "changed";
    case Change::None: break;
  }
  return "";
}

TreeCompare::TreeCompare(SnapshotReader& before, CompareSink& out,
                         std::function<void(const std::string&)> uncompared)
    : before_(before), out_(out), uncompared_(std::move(uncompared)) {}

void TreeCompare::Pull() { old_ = &before_.Next(); }

bool TreeCompare::OldItem() const {
  return old_->kind == Kind::Entry || old_->kind == Kind::BeginFolder;
}

void TreeCompare::BeginFolder(const ListedEntry& folder) {
  if (done_) throw std::logic_error("a listing after its root ended");
  if (!frames_.empty()) {
    Item(folder);
    return;
  }
  // The earlier root's BeginFolder is now at hand. The root frame is announced at once, since the
  // report always begins with the root.
  Pull();  // the earlier root
  const bool unread = folder.unread || old_->entry.unread;
  Push(unread ? Side::Ignored : Side::Both, true, folder);
  out_.BeginFolder(Reported(folder, Change::None));
  if (unread) {
    Uncompared();
    // Skips the earlier root's whole subtree, leaving old_ at Finished, while the Ignored frame
    // takes the later side.
    PassOld(false);
  } else {
    Pull();
  }
}

void TreeCompare::Entry(const ListedEntry& entry) { Item(entry); }

void TreeCompare::Item(const ListedEntry& entry) {
  Frame& top = frames_.back();
  if (top.side == Side::Ignored) {
    // Only folders push a frame, so each later EndFolder still pops its own.
    if (entry.folder) Push(Side::Ignored, false, entry);
    return;
  }
  if (top.side == Side::Added) {
    Report(entry, Change::Added);
    return;
  }
  // Earlier items sorting before this one are missing from the later side. Each is reported
  // removed, a folder together with everything below it.
  while (OldItem() && Before(old_->entry.folder, old_->entry.name, entry.folder, entry.name)) {
    PassOld(true);
  }
  const bool same =
      OldItem() && old_->entry.folder == entry.folder && old_->entry.name == entry.name;
  const bool matched = same && old_->entry.type == entry.type;
  // For example, a file that is now a link: the old entry is reported removed and the new one is
  // reported added below.
  if (same && !matched) PassOld(true);  // another kind of entry by that name now
  if (!matched) {
    Report(entry, Change::Added);
    return;
  }
  const ListedEntry& was = old_->entry;
  if (entry.folder) {
    if (entry.unread || was.unread) {
      Push(Side::Ignored, false, entry);
      Uncompared();
      PassOld(false);
    } else {
      // Not announced yet; Announce sends it only if a change turns up below.
      Push(Side::Both, false, entry);
      Pull();
    }
    return;
  }
  // A size or time counts only when both sides hold one and they differ.
  const bool resized = entry.size && was.size && *entry.size != *was.size;
  const bool touched = entry.modified && was.modified && *entry.modified != *was.modified;
  if (resized || touched) Report(entry, Change::Changed, &was);
  Pull();
}

void TreeCompare::EndFolder() {
  if (frames_.empty()) throw std::logic_error("a folder ended that did not begin");
  const Frame top = frames_.back();
  // Whatever is left of the earlier folder is removed, and then its EndFolder is passed.
  if (top.side == Side::Both) {
    while (OldItem()) PassOld(true);
    Pull();  // past the earlier side's end of this folder
  }
  if (top.announced) out_.EndFolder();
  frames_.pop_back();
  done_ = frames_.empty();
}

void TreeCompare::PassOld(bool report) {
  if (old_->kind == Kind::Entry) {
    if (report) Report(old_->entry, Change::Removed);
    Pull();
    return;
  }
  if (report) {
    Announce();
    out_.BeginFolder(Reported(old_->entry, Change::Removed));
    ++counts_.removed;
  }
  // depth starts at 1 for the folder itself and reaches 0 at its own EndFolder.
  for (std::size_t depth = 1; depth > 0;) {
    Pull();
    switch (old_->kind) {
      case Kind::BeginFolder:
        ++depth;
        if (report) {
          out_.BeginFolder(Reported(old_->entry, Change::Removed));
          ++counts_.removed;
        }
        break;
      case Kind::Entry:
        if (report) {
          out_.Entry(Reported(old_->entry, Change::Removed));
          ++counts_.removed;
          counts_.shrunk += old_->entry.size.value_or(0);
        }
        break;
      case Kind::EndFolder:
        --depth;
        if (report) out_.EndFolder();
        break;
      case Kind::Finished: throw std::logic_error("a snapshot ended inside a folder");
    }
  }
  // Moves past that EndFolder to the next item.
  Pull();
}

void TreeCompare::Announce() {
  std::size_t first = frames_.size();
  while (first > 0 && !frames_[first - 1].announced) --first;
  for (std::size_t i = first; i < frames_.size(); ++i) {
    ReportedEntry way;
    way.name = frames_[i].name;
    way.type = frames_[i].type;
    way.folder = true;
    out_.BeginFolder(way);
    frames_[i].announced = true;
  }
}

void TreeCompare::Report(const ListedEntry& entry, Change change, const ListedEntry* before) {
  Announce();
  ReportedEntry r = Reported(entry, change);
  const std::uint64_t size = entry.size.value_or(0);
  switch (change) {
    case Change::Added:
      ++counts_.added;
      if (!entry.folder) counts_.grown += size;
      break;
    case Change::Removed:
      ++counts_.removed;
      if (!entry.folder) counts_.shrunk += size;
      break;
    case Change::Changed:
      ++counts_.changed;
      r.oldSize = before->size;
      r.oldModified = before->modified;
      if (entry.size && before->size) {
        // For example, 100 bytes before and 150 now adds 50 to grown.
        if (*entry.size > *before->size) counts_.grown += *entry.size - *before->size;
        if (*entry.size < *before->size) counts_.shrunk += *before->size - *entry.size;
      }
      break;
    case Change::None: break;
  }
  if (entry.folder) {
    out_.BeginFolder(r);
    // Announced at once, since its BeginFolder was just sent. Everything below it is reported
    // added.
    Push(Side::Added, true, entry);
  } else {
    out_.Entry(r);
  }
}

void TreeCompare::Push(Side side, bool announced, const ListedEntry& entry) {
  // The name is copied because Announce and Uncompared read it after later events.
  frames_.push_back({side, announced, entry.type, std::string(entry.name)});
}

void TreeCompare::Uncompared() {
  ++counts_.uncompared;
  if (!uncompared_) return;
  std::string path;
  // The folder's own frame is already pushed, so the path ends with it.
  for (const Frame& f : frames_) path = path.empty() ? f.name : platform::Join(path, f.name);
  uncompared_(path);
}

}  // namespace lister
