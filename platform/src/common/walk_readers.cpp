// Reading a folder, and the readers: their loop, and those that join while the disk makes reads
// wait.
#include "walk_state.h"

#include "disk_reads.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/ignore_files.h"
#include "platform/paths.h"

namespace platform {

// Fills a pooled or new WalkFolder by opening the folder from its parent's, listing it, and
// handing the result to Finish, whose return tells the caller which folder to read next.
Node* Walk::State::Read(Node* node, std::size_t maker) {
  std::unique_ptr<WalkFolder> result = FolderToReadInto(maker);
  result->depth = node->depth;
  result->maker = maker;
  std::shared_ptr<const Folder> folder;
  std::exception_ptr failure;
  bool listed = false;
  const Clock::time_point started = Clock::now();
  // Starts equal to `started`, so the root, which is already open, counts no open time in
  // NoteWait.
  Clock::time_point opened = started;
  try {
    if (node == root) {
      folder = root->folder;
      result->path = folder->path();
    } else {
      try {
        auto parent = ParentFolder(node);
        JoinInto(result->path, parent->path(), node->name);
        folder = OpenBelow(*parent, node->name, node->link, node, &result->path);
        opened = Clock::now();
      } catch (const Starved&) {
        Retreat(node);
        result->entries.clear();
        if (maker != kConsumer) reuseFolders[maker].push_back(std::move(result));
        return nullptr;
      } catch (const SystemError& e) {
        // Also a folder above it that was given up to save descriptors and cannot be opened again.
        if (result->path.empty()) result->path = PathOf(node);
        // `folder` stays null, so listing is skipped, but Finish still runs and the consumer gets
        // the folder with its error.
        result->entered = false;
        result->error = e.error();
      }
    }
    // A cancelled walk lists nothing but still goes through Finish.
    if (folder && !cancelFlag.load(std::memory_order_relaxed)) {
      listed = true;
      List(*result, folder, node);
      NoteWait(opened - started, Clock::now() - opened, result->entries.size(), result->path);
    }
  } catch (...) {
    // Anything thrown from listing, including what `rules.prepare` throws, reaches the consumer
    // through Finish.
    failure = std::current_exception();
  }
  // A pooled folder keeps the previous folder's entries until a listing overwrites them, so an
  // unlisted one must drop them here.
  if (!listed) result->entries.clear();
  return Finish(node, std::move(result), std::move(folder), failure, maker);
}

void Walk::State::NoteWait(Clock::duration open, Clock::duration list, std::size_t entries,
                           const std::string& path) {
  if (slowReaders == 0) return;
  // Example: a listing of 100 entries counts as slow only past 250 + 2 × 100 = 450 µs; a 400 µs
  // listing after a quick open returns here.
  if (open < kSlowRead && list < kSlowRead + kSlowReadPerEntry * entries) return;
  // Long, but a thread that was only preempted has read nothing from the disk since.
  thread_local std::uint64_t diskReadsSeen = 0;
  // A read counts as from the disk only if this thread's disk read count rose since its last slow
  // call.
  const std::uint64_t diskReads = ThreadDiskReads();
  const bool fromDisk = diskReads > diskReadsSeen || InjectedFault(Op::DiskWait, path) != 0;
  diskReadsSeen = diskReads;
  if (!fromDisk) return;
  const Clock::time_point now = Clock::now();
  // Only the start of a new spell wakes the slow readers at once. Within a spell they are already
  // reading, and storing `slowUntil` stretches it to 100 ms past now.
  const bool spellOver = Clock::time_point(Clock::duration(slowUntil.load())) < now;
  slowUntil.store((now + kSlowSpell).time_since_epoch().count());
  // Tells the consumer a read waited, so that it starts the slow readers.
  aReadWaited.store(true, std::memory_order_relaxed);
  if (spellOver) slowWork.notify_all();
}

bool Walk::State::SlowSpell() const {
  return Clock::now() < Clock::time_point(Clock::duration(slowUntil.load()));
}

std::string Walk::State::PathOf(const Node* node) const {
  std::vector<const Node*> chain;
  // Collects the nodes from `node` up to the root, which is left out. The names are then joined
  // downward from `rootPath`, so root /r, b, c gives /r/b/c.
  for (const Node* n = node; n != root; n = n->parent) chain.push_back(n);
  std::string path = rootPath;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path = Join(path, (*it)->name);
  return path;
}

void Walk::State::List(WalkFolder& out, const std::shared_ptr<const Folder>& folder, Node* node) {
  folder->ListInto(out.entries, &out.error, &cancelFlag);
  // A listing cut short by cancelling may be partial, so it is dropped.
  if (cancelFlag.load(std::memory_order_relaxed)) {
    out.entries.clear();  // the walk is being dropped
    return;
  }
  // Must come before the visits: VisitEntry reads `node->ignore` and `node->way`, which ChoicesOf
  // sets.
  ChoicesOf(out, *folder, node);
  out.visits.resize(out.entries.size());
  bool files = false;
  for (std::size_t i = 0; i < out.entries.size(); ++i) {
    const Visit v = VisitEntry(out, i, *folder, node);
    out.visits[i] = v;
    files = files || (!out.entries[i].IsFolder() && v != Visit::Skip);
  }
  if (files && rules.sizes != WalkSizes::Never) {
    bool now = rules.sizes == WalkSizes::Always || sizesWanted.load(std::memory_order_relaxed);
    if (!now) {
      // A folder waiting its turn holds a descriptor only while there are few such.
      if (count->keptForSizes.fetch_add(1, std::memory_order_relaxed) < rules.maxOpen / 2) {
        out.folder = KeepForSizes(folder);
      } else {
        count->keptForSizes.fetch_sub(1, std::memory_order_relaxed);
        now = true;
      }
    }
    if (now) ReadSizes(out, *folder);
  }
  if (rules.prepare) {
    // These pointers are valid only during `prepare`. They are cleared on both paths, so the
    // folder never keeps them afterwards.
    out.dropped = &cancelFlag;
    out.reading = folder.get();
    try {
      rules.prepare(out);
    } catch (...) {
      out.dropped = nullptr;
      out.reading = nullptr;
      throw;
    }
    out.dropped = nullptr;
    out.reading = nullptr;
  }
}

void Walk::State::ChoicesOf(WalkFolder& out, const Folder& folder, Node* node) {
  const WalkChoices& choices = rules.choices;
  if (choices.follow && node != root)
    node->way = WayDown::Step(node->parent->way, folder.Identity());
  if (!choices.gitignore) return;
  // The root takes the ignore files above it that could not be read. Its own rules are not built
  // here.
  if (node == root) {
    out.unreadIgnoreFiles = rootIgnoreUnread;
    return;
  }
  bool hasGitignore = false;
  bool hasGit = false;
  for (const Entry& e : out.entries) {
    hasGitignore = hasGitignore || e.name == ".gitignore";
    hasGit = hasGit || e.name == ".git";
  }
  // Parsed once here, on the reading thread; the folders below share the result.
  node->ignore = IgnoreRulesBelow(node->parent->ignore, node->name, out.path, hasGitignore, hasGit,
                                  out.unreadIgnoreFiles);
}

Visit Walk::State::VisitEntry(WalkFolder& out, std::size_t i, const Folder& folder,
                              const Node* node) {
  const WalkChoices& choices = rules.choices;
  Entry& e = out.entries[i];
  // Git sees a link to a folder as a file.
  if (node->ignore && node->ignore->Ignored(e.name, e.kind == EntryKind::Folder)) {
    return Visit::Skip;
  }
  const bool link = choices.follow && e.kind == EntryKind::FolderLink;
  const WalkPlace place{out.path, out.depth};
  // A link followed is offered to the rule as the folder it leads to.
  if (link) e.kind = EntryKind::Folder;
  // With no visit rule, folders (and followed links) are entered and everything else is shown.
  Visit v = rules.visit ? rules.visit(e, place)
                        : (e.kind == EntryKind::Folder ? Visit::Enter : Visit::Show);
  // Restores the kind, so the listing still marks the entry as a link.
  if (link) e.kind = EntryKind::FolderLink;
  if (v == Visit::Enter && e.kind != EntryKind::Folder && !link) v = Visit::Show;
  if (v != Visit::Enter || !(choices.oneFileSystem || choices.follow)) return v;
  // Only an entry to be entered, under oneFileSystem or follow, costs a query of its device and
  // identity.
  const FileUsage usage = folder.Usage(e.name, link);
  // Not known: it went, or cannot be asked; opening it tells why in its turn.
  if (!usage.known) return v;
  if (choices.oneFileSystem && usage.id.device != rootId.device) return Visit::Show;
  // A folder already on the way down from the root would loop, so it is shown instead of entered.
  if (choices.follow && node->way->Holds(usage.id)) return Visit::Show;
  return v;
}

void Walk::State::ReadSizes(WalkFolder& out, const Folder& folder) {
  // Folders and skipped entries keep size 0. A file whose information fails keeps 0 and is listed
  // in `unsized` with its error.
  out.sizes.assign(out.entries.size(), 0);
  out.modified.assign(out.entries.size(), 0);
  for (std::size_t i = 0; i < out.entries.size(); ++i) {
    // On cancel it returns without setting `sizesRead`.
    if (cancelFlag.load(std::memory_order_relaxed)) return;
    const Entry& e = out.entries[i];
    if (e.IsFolder() || out.visits[i] == Visit::Skip) continue;
    const FileInfo info = folder.Info(e.name);
    out.sizes[i] = info.size;
    out.modified[i] = info.modified;
    if (info.error != 0) out.unsized.emplace_back(i, info.error);
  }
  out.sizesRead = true;
}

void Walk::State::ReaderLoop(std::size_t maker) {
  const bool slow = maker >= rules.threads;
  std::vector<Node*> nodes;  // swapped with the consumer's, so that neither allocates anew
  Locked guard(*this);
  for (;;) {
    if (cancelled) return;
    // Memory given back is handled before any read. It is moved out under the lock, then kept or
    // freed unlocked on this thread, which made it.
    if (!recycled[maker].empty() || !spentNodes[maker].empty()) {
      auto spent = std::move(recycled[maker]);
      // A moved-from vector is not promised to be empty, so it is cleared.
      recycled[maker].clear();
      // KeepNodesToReuse empties `nodes`, so after the swap the consumer gets an empty vector that
      // keeps its capacity.
      nodes.swap(spentNodes[maker]);
      guard.unlock();
      KeepFoldersToReuse(maker, spent);
      KeepNodesToReuse(maker, nodes);
      guard.lock();
      continue;
    }
    if (Node* n = !slow || SlowSpell() ? Pick(maker) : nullptr) {
      Begin(n);
      guard.unlock();
      while (n) n = Read(n, maker);
      guard.lock();
      continue;
    }
    if (slow) {
      // Wakes at least every kSlowReaderLook to check for a spell, or earlier when NoteWait starts
      // one.
      slowWork.wait_for(guard.get(), kSlowReaderLook);
      continue;
    }
    ++idleReaders;
    work.wait(guard.get());
    --idleReaders;
  }
}

void Walk::State::StartSlowReaders() {
  slowReadersStarted = true;
  for (std::size_t i = 0; i < slowReaders; ++i) {
    // Makers are numbered after the regular readers: with 4 threads and 3 slow readers, they are
    // 4, 5 and 6.
    const std::size_t maker = rules.threads + i;
    try {
      threads.emplace_back([this, maker] { ReaderLoop(maker); });
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
}

}  // namespace platform
