#include "lister/core/read_ahead_reader.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "lister/core/folder_prefetch.h"
#include "lister/core/folder_trail.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"

namespace lister {
namespace {

// How far ahead the thread may read: a few dozen folders or this many entries, whichever comes
// first (a single larger folder is still read whole). It resumes once half of it is taken.
constexpr std::size_t kMaxFolders = 64;
constexpr std::size_t kMaxEntries = 32768;
// The walk wakes for a batch of listings rather than for each one, but never waits long for a
// batch while one listing is there.
constexpr std::size_t kBatch = 16;
constexpr auto kBatchWait = std::chrono::milliseconds(2);

std::size_t EntryCount(const FolderListing& listing) {
  return listing.files.size() + listing.subfolders.size() + 1;
}

// A folder the thread has entered and whose subfolders it has not all walked yet.
struct Level {
  struct Child {
    std::string name;
    std::shared_ptr<FolderPrefetch::Ticket> ticket;  // when the helper was asked to read it
  };
  std::vector<Child> children;  // the subfolders the walk enters, in its order
  std::size_t next = 0;
};

// Asks the helper for a few children of `level` after the first, which this thread reads next
// itself; the nearest is asked last, since the helper reads the last asked first.
void AskForLater(FolderPrefetch& prefetch, Level& level,
                 const std::shared_ptr<const platform::Folder>& folder, std::string_view path) {
  constexpr std::size_t kAhead = 16;
  const std::size_t last = std::min(level.children.size(), 1 + kAhead);
  if (last < 2) return;
  std::vector<FolderPrefetch::Wanted> wanted;
  for (std::size_t i = last; i-- > 1;) {
    const std::string& name = level.children[i].name;
    wanted.push_back({name, platform::Join(path, name)});
  }
  auto tickets = prefetch.Ask(folder, std::move(wanted));
  for (std::size_t i = last; i-- > 1;) level.children[i].ticket = std::move(tickets[last - 1 - i]);
}

}  // namespace

ReadAheadReader::ReadAheadReader(std::string root, bool sizesWanted, EnterRule rule)
    : sizesWanted_(sizesWanted), rule_(std::move(rule)) {
  thread_ = std::thread([this, root = std::move(root)] { Walk(root); });
}

ReadAheadReader::~ReadAheadReader() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    cancelled_.store(true, std::memory_order_relaxed);
  }
  spaceFree_.notify_all();
  thread_.join();
}

void ReadAheadReader::Take(const std::string& path) {
  std::unique_lock<std::mutex> lock(lock_);
  if (queue_.empty() && !finished_) {
    walkWaiting_ = true;
    if (!ready_.wait_for(lock, kBatchWait, [this] { return BatchReady(); })) {
      walkUrgent_ = true;
      ready_.wait(lock, [this] { return !queue_.empty() || finished_; });
    }
    walkWaiting_ = walkUrgent_ = false;
  }
  if (queue_.empty()) throw std::logic_error("read-ahead ended before the walk: " + path);
  if (spent_.empty()) spent_.swap(returned_);
  current_ = std::move(queue_.front());
  queue_.pop_front();
  queued_.store(queue_.size(), std::memory_order_relaxed);
  queuedEntries_ -= EntryCount(current_.listing);
  const bool wakeReader =
      readerWaiting_ && queue_.size() <= kMaxFolders / 2 && queuedEntries_ <= kMaxEntries / 2;
  lock.unlock();
  if (wakeReader) spaceFree_.notify_one();
  if (current_.failure) std::rethrow_exception(current_.failure);
  // Both walk the same folders in the same order; a difference would be a fault of this class.
  if (current_.path != path) throw std::logic_error("read-ahead out of step at " + path);
}

bool ReadAheadReader::BatchReady() const {
  return finished_ || (!queue_.empty() && (queue_.size() >= kBatch || Full()));
}

bool ReadAheadReader::Full() const {
  return queue_.size() >= kMaxFolders || queuedEntries_ >= kMaxEntries;
}

void ReadAheadReader::Walk(const std::string& root) {
  FolderTrail trail;
  // A fault hook is asked in the walk's order, so it sees no helper.
  FolderPrefetch prefetch(!platform::FaultHookInstalled());
  std::vector<Level> levels;
  std::string path = root;
  try {
    auto folder = trail.EnterRoot(root);
    FolderListing listing;
    bool listed = false;
    for (;;) {
      if (!listed) {
        // Sizes are read here only while the walk has a batch in hand; when it is waiting, it
        // reads them itself as it draws the lines, so the two threads share that work.
        const bool withSizes = sizesWanted_.load(std::memory_order_relaxed) &&
                               queued_.load(std::memory_order_relaxed) >= kBatch;
        listing = ReadListing(folder, withSizes, &cancelled_);
      }
      Level level;
      for (const auto& e : listing.subfolders) {
        if (IsEntered(e) && (!rule_ || rule_(e, trail.Depth()))) {
          level.children.push_back({e.name, nullptr});
        }
      }
      trail.Expect(level.children.size());
      AskForLater(prefetch, level, folder, trail.Path());
      folder.reset();
      if (!Deliver({std::move(path), std::move(listing), nullptr})) return;
      levels.push_back(std::move(level));
      // The next child that can be entered; one that cannot is handed over as its failure.
      while (!folder) {
        while (!levels.empty() && levels.back().next == levels.back().children.size()) {
          levels.pop_back();
          trail.Leave();
        }
        if (levels.empty()) break;
        Level::Child& child = levels.back().children[levels.back().next++];
        path = platform::Join(trail.Path(), child.name);
        listed = child.ticket && prefetch.Take(*child.ticket, folder, listing);
        child.ticket.reset();
        if (listed) {
          trail.Adopt(child.name, path, folder);
          continue;
        }
        try {
          folder = trail.EnterChild(child.name, path);
        } catch (const platform::SystemError&) {
          if (!Deliver({std::move(path), {}, std::current_exception()})) return;
        }
      }
      if (levels.empty()) break;
    }
  } catch (...) {
    // The walk stops where entering failed, so nothing after it is read.
    Deliver({std::move(path), {}, std::current_exception()});
  }
  Finish();
}

bool ReadAheadReader::Deliver(Read read) {
  std::unique_lock<std::mutex> lock(lock_);
  if (Full()) {
    readerWaiting_ = true;
    spaceFree_.wait(lock, [this] {
      return cancelled_.load(std::memory_order_relaxed) ||
             (queue_.size() <= kMaxFolders / 2 && queuedEntries_ <= kMaxEntries / 2);
    });
    readerWaiting_ = false;
  }
  if (cancelled_.load(std::memory_order_relaxed)) return false;
  queuedEntries_ += EntryCount(read.listing);
  queue_.push_back(std::move(read));
  queued_.store(queue_.size(), std::memory_order_relaxed);
  const bool wakeWalk = walkWaiting_ && (walkUrgent_ || BatchReady());
  freeing_.swap(spent_);
  lock.unlock();
  if (wakeWalk) ready_.notify_one();
  freeing_.clear();
  return true;
}

void ReadAheadReader::Finish() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    finished_ = true;
  }
  ready_.notify_one();
}

}  // namespace lister
