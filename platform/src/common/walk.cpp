#include "platform/walk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "disk_reads.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "processors.h"

namespace platform {
namespace {

// A folder of the walk from the moment its parent's listing names it until it is taken and
// nothing below it needs its name any more.
struct Node {
  enum class State : std::uint8_t { Known, Reading, Read, Taken };

  Node* parent = nullptr;
  std::string name;  // in the parent's listing ("" for the root)
  std::size_t depth = 0;
  State state = State::Known;
  // The folders not yet taken, in walk order; and those of them not yet read (or being read),
  // in walk order.
  Node* prev = nullptr;
  Node* next = nullptr;
  Node* unreadPrev = nullptr;
  Node* unreadNext = nullptr;
  // Open while subfolders are still to be opened from it (null when closed to spare).
  std::shared_ptr<const Folder> folder;
  Node* openPrev = nullptr;
  Node* openNext = nullptr;
  bool inOpenList = false;
  std::size_t pending = 0;             // subfolders not yet begun
  std::size_t live = 0;                // subfolders whose nodes still exist
  std::shared_ptr<const Folder> from;  // the parent's folder, taken when the read began
  std::unique_ptr<WalkFolder> result;
  std::exception_ptr failure;
  std::size_t maker = 0;  // the reading thread that made it, which frees or reuses it

  // Empties a spent node for another folder; its name's memory stays.
  void Reuse() {
    std::string kept = std::move(name);
    kept.clear();
    *this = Node();
    name = std::move(kept);
  }
};

// WalkFolder::maker of a folder the consumer read itself.
constexpr std::size_t kConsumer = static_cast<std::size_t>(-1);

// Descriptors held, also by folders handed out; a read short of them waits for `released`.
struct Count {
  std::atomic<std::size_t> open{0};
  std::atomic<std::size_t> most{0};
  std::atomic<std::size_t> keptForSizes{0};  // folders handed out open, for their sizes
  std::mutex lock;
  std::condition_variable released;
};

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// An open folder counted among those held until it is closed.
struct Held {
  Held(Folder f, std::shared_ptr<Count> c) : folder(std::move(f)), count(std::move(c)) {}
  ~Held() {
    folder.reset();  // closed before it is counted out
    count->open.fetch_sub(1, std::memory_order_relaxed);
    count->released.notify_all();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  std::optional<Folder> folder;
  std::shared_ptr<Count> count;
};

// Thrown inside a read that gives way for want of descriptors.
struct Starved {};

// Folders the consumer takes under one lock, when that many are read in a row.
constexpr std::size_t kBatch = 32;
// How near the consumer a folder must be to be read when there is no room ahead.
constexpr std::size_t kReach = 2 * kBatch;
// Folders given back that each reader keeps to read into again, for their memory: small ones
// only, so that all the readers keep no more than the room ahead holds. A reader for a waiting
// disk, which reads only for a while, keeps fewer.
constexpr std::size_t kSpares = 256;
constexpr std::size_t kSlowReaderSpares = 16;
constexpr std::size_t kSpareEntries = 128;
// Nodes given back to a reader that it keeps to make its next ones from, and how many may wait
// for it to take them (beyond that the consumer frees them itself): a walk makes and frees a
// node for every folder, and a node freed on another thread contends for its maker's arena.
constexpr std::size_t kSpareNodes = 256;
constexpr std::size_t kMostSpentNodes = 1024;
// How often the consumer's `waiting` is called while it waits for a folder.
constexpr auto kWaitingCall = std::chrono::milliseconds(20);
// Tries of the lock before waiting for it: the work done under it is short.
constexpr int kSpins = 64;

// How often a read short of descriptors waits for another to give one back before it fails.
constexpr int kShortageWaits = 200;
constexpr int kLoneShortageWaits = 20;
constexpr auto kShortageWait = std::chrono::milliseconds(5);

// A disk that makes reads wait keeps more of them under way than there are processors: readers
// beyond one per processor, this many per reader, join the walk while reads wait for it. A warm
// walk never starts them: there, more threads than processors only contend.
constexpr std::size_t kSlowReadersPerReader = 2;
constexpr std::size_t kMostSlowReaders = 64;
// An open, or a listing beyond its entries' share, that takes this long waited for the disk.
constexpr auto kSlowRead = std::chrono::microseconds(250);
constexpr auto kSlowReadPerEntry = std::chrono::microseconds(2);
// How long the slow readers go on after the last read that waited, and how often they look.
constexpr auto kSlowSpell = std::chrono::milliseconds(100);
constexpr auto kSlowReaderLook = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

}  // namespace

std::uint64_t WalkFolder::Size(std::size_t index) const {
  if (sizesRead) return sizes[index];
  return folder ? folder->Info(entries[index].name).size : 0;
}

// Holds the walk's lock. Folders given up under it are closed once it is released, so that no
// thread makes a system call while the others wait for the lock.
class Locked {
 public:
  explicit Locked(Walk::State& s);
  ~Locked() { unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  void unlock();
  void lock();
  std::unique_lock<std::mutex>& get() { return guard_; }

 private:
  Walk::State& s_;
  std::unique_lock<std::mutex> guard_;
};

struct Walk::State {
  explicit State(WalkRules r) : rules(std::move(r)), sizesWanted(rules.sizesWanted) {}

  WalkRules rules;
  std::mutex lock;
  std::condition_variable work;   // readers wait here for folders to read
  std::condition_variable ready;  // the consumer waits here for the next folder
  Node* head = nullptr;           // order list
  Node* tail = nullptr;
  Node* unreadHead = nullptr;
  Node* unreadTail = nullptr;
  Node* openHead = nullptr;  // nodes holding a folder, the root excepted
  Node* root = nullptr;
  std::size_t ahead = 0;         // folders being read or read and not taken
  std::size_t aheadEntries = 0;  // entries of those read and not taken
  std::size_t reading = 0;
  std::size_t idleReaders = 0;
  bool consumerWaiting = false;
  bool full = false;     // readers wait for room ahead
  bool starved = false;  // a read gave way for want of descriptors: no new ones but the head's
  bool cancelled = false;
  std::atomic<bool> cancelFlag{false};
  std::atomic<bool> sizesWanted;
  std::shared_ptr<Count> count = std::make_shared<Count>();
  std::string rootPath;
  std::vector<std::vector<std::unique_ptr<WalkFolder>>> recycled;  // by the reader that made it
  // Each reader's own, touched by it alone: folders to read into, their memory kept.
  std::vector<std::vector<std::unique_ptr<WalkFolder>>> spares;
  std::vector<std::unique_ptr<WalkFolder>> given;  // back from the consumer, not yet handed on
  std::vector<std::vector<Node*>> spentNodes;      // by the reader that made them
  std::vector<std::vector<Node*>> spareNodes;      // each reader's own, like `spares`
  std::vector<std::thread> threads;                // the consumer's own: started and joined by it
  // Readers for a disk that makes reads wait (see kSlowReadersPerReader), numbered after the
  // others; started by the consumer once a read waited.
  std::size_t slowReaders = 0;
  bool slowReadersStarted = false;                     // the consumer's own
  std::atomic<bool> aReadWaited{false};                // some read waited for the disk
  std::atomic<Clock::rep> slowUntil{0};                // the slow readers read until then
  std::condition_variable slowWork;                    // the slow readers wait here
  std::vector<std::shared_ptr<const Folder>> closing;  // given up, to be closed unlocked
  // Taken for the consumer and not yet handed to it (the consumer's own).
  struct Taken {
    std::unique_ptr<WalkFolder> folder;
    std::exception_ptr failure;
  };
  std::deque<Taken> taken;

  // --- descriptors -------------------------------------------------------------------------

  std::shared_ptr<const Folder> Share(Folder folder) {
    Count& c = *count;
    const std::size_t now = c.open.fetch_add(1, std::memory_order_relaxed) + 1;
    std::size_t most = c.most.load(std::memory_order_relaxed);
    while (now > most && !c.most.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
    }
    // One allocation for the folder and its count, which outlives the walk: a consumer may
    // drop a folder it was given after it.
    auto held = std::make_shared<Held>(std::move(folder), count);
    return std::shared_ptr<const Folder>(held, &*held->folder);
  }

  // `folder` as handed to the consumer for sizes: counted apart, as only the consumer gives
  // it back.
  std::shared_ptr<const Folder> KeepForSizes(std::shared_ptr<const Folder> folder) {
    const Folder* raw = folder.get();
    return std::shared_ptr<const Folder>(
        raw, [count = count, held = std::move(folder)](const Folder*) mutable {
          held.reset();
          count->keptForSizes.fetch_sub(1, std::memory_order_relaxed);
          count->released.notify_all();
        });
  }

  void AddOpen(Node* n) {
    if (n == root || n->inOpenList) return;
    n->inOpenList = true;
    n->openPrev = nullptr;
    n->openNext = openHead;
    if (openHead) openHead->openPrev = n;
    openHead = n;
  }

  void DropOpen(Node* n) {
    if (!n->inOpenList) return;
    if (n->openPrev) n->openPrev->openNext = n->openNext;
    if (n->openNext) n->openNext->openPrev = n->openPrev;
    if (openHead == n) openHead = n->openNext;
    n->inOpenList = false;
    if (n->folder) closing.push_back(std::move(n->folder));
  }

  // Closes the folders held for later subfolders, the shallowest first (their subfolders come
  // last), until at most `keep` are left; the root's stays. Reads under way keep theirs to the
  // end of their call. False when none was closed.
  bool CloseHeldFolders(std::size_t keep) {
    std::vector<Node*> held;
    for (Node* n = openHead; n; n = n->openNext) held.push_back(n);
    if (held.size() <= keep) return false;
    std::sort(held.begin(), held.end(),
              [](const Node* a, const Node* b) { return a->depth < b->depth; });
    for (std::size_t i = 0; i + keep < held.size(); ++i) DropOpen(held[i]);
    return true;
  }

  // Opens `name` below `parent` for the read of `node`, giving back held folders when the
  // budget is spent or the system has no descriptor left. Then only the read the consumer
  // waits for waits for descriptors; any other gives way (Starved) and is read again later.
  // `joined`, when given, is Join(parent.path(), name).
  std::shared_ptr<const Folder> OpenBelow(const Folder& parent, const std::string& name,
                                          const Node* node, const std::string* joined = nullptr) {
    if (count->open.load(std::memory_order_relaxed) >= rules.maxOpen) {
      Locked guard(*this);
      CloseHeldFolders(rules.maxOpen / 4);
    }
    for (int waits = 0;; ++waits) {
      try {
        return Share(parent.OpenChild(name, joined ? *joined : Join(parent.path(), name)));
      } catch (const SystemError& e) {
        if (!IsShortOfHandles(e.error())) throw;
        {
          Locked guard(*this);
          if (CloseHeldFolders(0)) continue;
          if (node != head) {
            starved = true;
            throw Starved{};
          }
          // The other reads give theirs back when their call ends, and no new one begins, so
          // while any is under way the wait is not counted, however slow the machine. Folders
          // handed out for sizes come back only as the consumer goes on; with neither there is
          // little to wait for, but the rest of the process may give back one it held.
          if (reading > 1) {
            waits = 0;
          } else {
            const bool alone = count->keptForSizes.load(std::memory_order_relaxed) == 0;
            if (waits >= kShortageWaits || (alone && waits >= kLoneShortageWaits)) throw;
          }
        }
        std::unique_lock<std::mutex> wait(count->lock);
        count->released.wait_for(wait, kShortageWait);
      }
    }
  }

  // The folder of `node`'s parent to open it from, opened again from the nearest folder still
  // open above when it was closed to spare; the deepest few opened on the way are kept, as
  // their later subfolders come soonest.
  std::shared_ptr<const Folder> ParentFolder(Node* node) {
    if (node->from) return std::move(node->from);
    std::vector<Node*> chain;
    std::shared_ptr<const Folder> from;
    {
      Locked guard(*this);
      if (node->parent->folder) return node->parent->folder;
      for (Node* n = node->parent; !n->folder; n = n->parent) chain.push_back(n);
      from = chain.back()->parent->folder;
    }
    // The names are fixed once a node exists, and the node being read keeps its ancestors.
    const std::size_t keep = std::max<std::size_t>(rules.maxOpen / 4, 1);
    for (std::size_t i = chain.size(); i-- > 0;) {
      Node* n = chain[i];
      from = OpenBelow(*from, n->name, node);
      if (i >= keep) continue;
      Locked guard(*this);
      if (n->pending > 0 && !n->folder) {
        n->folder = from;
        AddOpen(n);
      }
    }
    return from;
  }

  // A read that gave way goes back among the unread, in its place.
  void Retreat(Node* node) {
    Locked guard(*this);
    --reading;
    --ahead;
    node->state = Node::State::Known;  // still in the unread list, in its place
    if (node->from) closing.push_back(std::move(node->from));
    const bool wakeConsumer = consumerWaiting && head == node;
    guard.unlock();
    if (wakeConsumer) ready.notify_one();
  }

  // --- reading -----------------------------------------------------------------------------

  // Reads `node`; `maker` is the reading thread's number (kConsumer for the consumer's). A
  // reader gets the next folder to read, if any, chosen under the same lock.
  Node* Read(Node* node, std::size_t maker) {
    std::unique_ptr<WalkFolder> result = FolderToReadInto(maker);
    result->depth = node->depth;
    result->maker = maker;
    std::shared_ptr<const Folder> folder;
    std::exception_ptr failure;
    bool listed = false;
    const Clock::time_point started = Clock::now();
    Clock::time_point opened = started;
    try {
      if (node == root) {
        folder = root->folder;
        result->path = folder->path();
      } else {
        try {
          auto parent = ParentFolder(node);
          JoinInto(result->path, parent->path(), node->name);
          folder = OpenBelow(*parent, node->name, node, &result->path);
          opened = Clock::now();
        } catch (const Starved&) {
          Retreat(node);
          result->entries.clear();
          if (maker != kConsumer) spares[maker].push_back(std::move(result));
          return nullptr;
        } catch (const SystemError& e) {
          // Also a folder above it that was closed to spare and cannot be opened again.
          if (result->path.empty()) result->path = PathOf(node);
          result->entered = false;
          result->error = e.error();
        }
      }
      if (folder && !cancelFlag.load(std::memory_order_relaxed)) {
        listed = true;
        List(*result, folder);
        NoteWait(opened - started, Clock::now() - opened, result->entries.size(), result->path);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!listed) result->entries.clear();
    return Finish(node, std::move(result), std::move(folder), failure, maker);
  }

  // Lets the slow readers read for a while when the open or the listing waited for the disk.
  void NoteWait(Clock::duration open, Clock::duration list, std::size_t entries,
                const std::string& path) {
    if (slowReaders == 0) return;
    if (open < kSlowRead && list < kSlowRead + kSlowReadPerEntry * entries) return;
    // Long, but a thread that was only preempted has read nothing from the disk since.
    thread_local std::uint64_t diskReadsSeen = 0;
    const std::uint64_t diskReads = ThreadDiskReads();
    const bool fromDisk = diskReads > diskReadsSeen || InjectedFault(Op::DiskWait, path) != 0;
    diskReadsSeen = diskReads;
    if (!fromDisk) return;
    const Clock::time_point now = Clock::now();
    const bool spellOver = Clock::time_point(Clock::duration(slowUntil.load())) < now;
    slowUntil.store((now + kSlowSpell).time_since_epoch().count());
    aReadWaited.store(true, std::memory_order_relaxed);
    if (spellOver) slowWork.notify_all();
  }
  bool SlowSpell() const {
    return Clock::now() < Clock::time_point(Clock::duration(slowUntil.load()));
  }

  // A folder given back earlier, emptied but with its memory, or a new one.
  std::unique_ptr<WalkFolder> FolderToReadInto(std::size_t maker) {
    if (maker == kConsumer || spares[maker].empty()) return std::make_unique<WalkFolder>();
    std::unique_ptr<WalkFolder> f = std::move(spares[maker].back());
    spares[maker].pop_back();
    f->path.clear();
    f->visits.clear();
    f->error = 0;
    f->entered = true;
    f->sizes.clear();
    f->modified.clear();
    f->sizesRead = false;
    f->unsized.clear();
    f->folder.reset();
    // Emptied here, before the read, so that a folder that cannot be entered, which never
    // reaches `prepare`, carries nothing of the folder read into this memory before.
    if (f->made) f->made->Clear();
    return f;  // its entries are listed over
  }

  // The full path of `node` from the names above it (only when no folder above tells it).
  std::string PathOf(const Node* node) const {
    std::vector<const Node*> chain;
    for (const Node* n = node; n != root; n = n->parent) chain.push_back(n);
    std::string path = rootPath;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path = Join(path, (*it)->name);
    return path;
  }

  void List(WalkFolder& out, const std::shared_ptr<const Folder>& folder) {
    folder->ListInto(out.entries, &out.error, &cancelFlag);
    if (cancelFlag.load(std::memory_order_relaxed)) {
      out.entries.clear();  // the walk is being dropped
      return;
    }
    out.visits.resize(out.entries.size());
    const WalkPlace place{out.path, out.depth};
    bool files = false;
    for (std::size_t i = 0; i < out.entries.size(); ++i) {
      const Entry& e = out.entries[i];
      Visit v = rules.visit ? rules.visit(e, place)
                            : (e.kind == EntryKind::Folder ? Visit::Enter : Visit::Show);
      if (v == Visit::Enter && e.kind != EntryKind::Folder) v = Visit::Show;
      out.visits[i] = v;
      files = files || (!e.IsFolder() && v != Visit::Skip);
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
      out.dropped = &cancelFlag;
      try {
        rules.prepare(out);
      } catch (...) {
        out.dropped = nullptr;
        throw;
      }
      out.dropped = nullptr;
    }
  }

  void ReadSizes(WalkFolder& out, const Folder& folder) {
    out.sizes.assign(out.entries.size(), 0);
    out.modified.assign(out.entries.size(), 0);
    for (std::size_t i = 0; i < out.entries.size(); ++i) {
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

  // Files the folder read into the walk: its subfolders to enter follow it, in its order.
  Node* Finish(Node* node, std::unique_ptr<WalkFolder> result, std::shared_ptr<const Folder> folder,
               std::exception_ptr failure, std::size_t maker) {
    thread_local std::vector<Node*> children;  // the memory kept for the next folder
    children.clear();
    if (!failure && folder) {
      for (std::size_t i = 0; i < result->entries.size(); ++i) {
        if (result->visits[i] != Visit::Enter) continue;
        Node* child = NewNode(maker);
        child->parent = node;
        child->name = result->entries[i].name;
        child->depth = node->depth + 1;
        children.push_back(child);
      }
    }
    Locked guard(*this);
    --reading;
    // One subfolder of the parent less to open: once none is left its folder goes.
    if (node != root && --node->parent->pending == 0) DropOpen(node->parent);
    const bool wasStarved = std::exchange(starved, false);
    node->state = Node::State::Read;
    node->failure = failure;
    aheadEntries += result->entries.size();
    node->result = std::move(result);
    if (!children.empty()) {
      node->pending = children.size();
      node->live = children.size();
      if (node != root) {
        node->folder = std::move(folder);
        AddOpen(node);
      }
      Insert(node, children);
    }
    UnlinkUnread(node);
    const bool wakeConsumer = consumerWaiting && head == node;
    // The next folder for this reader, and as many idle ones as there are new folders to read.
    Node* next = maker == kConsumer ? nullptr : Pick(maker);
    if (next) Begin(next);
    const std::size_t wakeReaders =
        full ? 0 : std::min(idleReaders, wasStarved ? idleReaders : children.size());
    guard.unlock();
    if (wakeConsumer) ready.notify_one();
    for (std::size_t i = 0; i < wakeReaders; ++i) work.notify_one();
    return next;
  }

  // Puts `children` right after `node` in walk order: nothing after it lies below it yet. In
  // the unread list they take the place of `node`, which stayed there while it was read.
  void Insert(Node* node, const std::vector<Node*>& children) {
    Node* unreadAfter = node->unreadNext;
    Node* at = node;
    for (Node* c : children) {
      c->prev = at;
      c->next = at->next;
      if (at->next) at->next->prev = c;
      at->next = c;
      if (tail == at) tail = c;
      at = c;
      LinkUnread(c, unreadAfter);
    }
  }

  // Puts `n` in the unread list before `after` (at its end when null).
  void LinkUnread(Node* n, Node* after) {
    n->unreadNext = after;
    n->unreadPrev = after ? after->unreadPrev : unreadTail;
    (n->unreadPrev ? n->unreadPrev->unreadNext : unreadHead) = n;
    (after ? after->unreadPrev : unreadTail) = n;
  }

  void Unlink(Node* n) {
    (n->prev ? n->prev->next : head) = n->next;
    (n->next ? n->next->prev : tail) = n->prev;
    n->prev = n->next = nullptr;
  }

  void UnlinkUnread(Node* n) {
    (n->unreadPrev ? n->unreadPrev->unreadNext : unreadHead) = n->unreadNext;
    (n->unreadNext ? n->unreadNext->unreadPrev : unreadTail) = n->unreadPrev;
    n->unreadPrev = n->unreadNext = nullptr;
  }

  // Marks `n` as being read; under the lock. It keeps its place in the unread list until it
  // is read, so that its subfolders find theirs without a search.
  void Begin(Node* n) {
    n->state = Node::State::Reading;
    ++ahead;
    ++reading;
    if (n != root) n->from = n->parent->folder;
  }

  // The folder reader `maker` reads next, or null: none may begin, or it has memory to free.
  Node* Pick(std::size_t maker) {
    if (cancelled || !recycled[maker].empty() || !spentNodes[maker].empty()) return nullptr;
    Node* n = unreadHead;
    while (n && n->state == Node::State::Reading) n = n->unreadNext;  // a few, one a reader
    if (!n || !MayBegin(n) || (starved && n != head)) {
      if (n && !MayBegin(n)) full = true;  // woken once half of the room is free again
      return nullptr;
    }
    return n;
  }

  // Frees `n` once it is taken and no node below it is left, and so on upwards; under the
  // lock. Its maker gets it back to reuse.
  void Release(Node* n) {
    while (n && n->state == Node::State::Taken && n->live == 0 && n != root) {
      Node* parent = n->parent;
      DropOpen(n);
      if (n->maker < spentNodes.size() && spentNodes[n->maker].size() < kMostSpentNodes) {
        spentNodes[n->maker].push_back(n);
      } else {
        delete n;
      }
      if (parent) --parent->live;
      n = parent;
    }
  }

  // A node for reader `maker` to fill: one it made before and got back, or a new one.
  Node* NewNode(std::size_t maker) {
    if (maker == kConsumer || spareNodes[maker].empty()) {
      Node* n = new Node;
      n->maker = maker;
      return n;
    }
    Node* n = spareNodes[maker].back();
    spareNodes[maker].pop_back();
    n->Reuse();
    n->maker = maker;
    return n;
  }

  // Nodes back from the consumer, on the thread that made them: kept to reuse, or freed.
  void KeepSpareNodes(std::size_t maker, std::vector<Node*>& spent) {
    auto& spare = spareNodes[maker];
    for (Node* n : spent) {
      if (spare.size() < kSpareNodes) {
        n->failure = nullptr;
        spare.push_back(n);
      } else {
        delete n;
      }
    }
    spent.clear();
  }

  // Within the room ahead; and beyond it for the few folders the consumer comes to next, which
  // became known only after the room was taken by folders further on.
  bool MayBegin(const Node* n) const {
    if (ahead < rules.maxAhead && aheadEntries < rules.maxAheadEntries) return true;
    std::size_t steps = 0;
    for (const Node* m = head; m && steps < kReach; m = m->next, ++steps) {
      if (m == n) return true;
    }
    return false;
  }

  // A reader's loop; a slow reader reads only while reads wait for the disk.
  void ReaderLoop(std::size_t maker) {
    const bool slow = maker >= rules.threads;
    std::vector<Node*> nodes;  // swapped with the consumer's, so that neither allocates anew
    Locked guard(*this);
    for (;;) {
      if (cancelled) return;
      if (!recycled[maker].empty() || !spentNodes[maker].empty()) {
        auto spent = std::move(recycled[maker]);
        recycled[maker].clear();
        nodes.swap(spentNodes[maker]);
        guard.unlock();
        KeepSpares(maker, spent);
        KeepSpareNodes(maker, nodes);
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
        slowWork.wait_for(guard.get(), kSlowReaderLook);
        continue;
      }
      ++idleReaders;
      work.wait(guard.get());
      --idleReaders;
    }
  }

  // Folders back from the consumer: kept to read into again, or freed, by the thread that made
  // them, since freeing another thread's memory contends for that thread's malloc arena.
  void KeepSpares(std::size_t maker, std::vector<std::unique_ptr<WalkFolder>>& spent) {
    auto& spare = spares[maker];
    const std::size_t most = maker < rules.threads ? kSpares : kSlowReaderSpares;
    for (auto& folder : spent) {
      if (spare.size() >= most) break;
      // A large folder's memory is not kept for the small ones that mostly follow.
      if (folder->entries.capacity() > kSpareEntries) continue;
      folder->folder.reset();  // no descriptor is held for a spare
      spare.push_back(std::move(folder));
    }
    spent.clear();
  }

  void StartSlowReaders() {
    slowReadersStarted = true;
    for (std::size_t i = 0; i < slowReaders; ++i) {
      const std::size_t maker = rules.threads + i;
      try {
        threads.emplace_back([this, maker] { ReaderLoop(maker); });
      } catch (const std::system_error&) {
        break;  // as many as the system gives
      }
    }
  }

  std::unique_ptr<WalkFolder> Next() {
    if (taken.empty()) TakeBatch();
    if (taken.empty()) return nullptr;
    Taken next = std::move(taken.front());
    taken.pop_front();
    if (next.failure) std::rethrow_exception(next.failure);
    return std::move(next.folder);
  }

  // Takes the next folder in walk order, waiting for it, and the read ones right after it:
  // one lock for a batch.
  void TakeBatch() {
    if (!slowReadersStarted && aReadWaited.load(std::memory_order_relaxed)) StartSlowReaders();
    Locked guard(*this);
    for (auto& folder : given) recycled[folder->maker].push_back(std::move(folder));
    given.clear();
    for (;;) {
      Node* n = head;
      if (!n) return;
      // A consumer that must stay responsive leaves every read to the readers.
      const bool waitsForReaders = rules.waiting && !threads.empty();
      if (n->state == Node::State::Known && !waitsForReaders) {
        Begin(n);
        guard.unlock();
        Read(n, kConsumer);
        guard.lock();
        continue;
      }
      if (n->state == Node::State::Read) break;
      if (n->state == Node::State::Known) work.notify_one();  // it comes first in their order
      consumerWaiting = true;
      if (!waitsForReaders) {
        ready.wait(guard.get());
        consumerWaiting = false;
        continue;
      }
      const bool woken = ready.wait_for(guard.get(), kWaitingCall) == std::cv_status::no_timeout;
      consumerWaiting = false;
      if (woken) continue;
      guard.unlock();
      const bool goOn = rules.waiting();
      guard.lock();
      if (!goOn) return;
    }
    for (Node* n = head; n && n->state == Node::State::Read && taken.size() < kBatch; n = head) {
      Unlink(n);
      n->state = Node::State::Taken;
      --ahead;
      aheadEntries -= n->result->entries.size();
      taken.push_back({std::move(n->result), n->failure});
      if (n == root) {
        if (root->live == 0 && root->folder) closing.push_back(std::move(root->folder));
      } else {
        Release(n);
      }
    }
    // Room again: the first unread folders, which the consumer comes to next, are read first.
    const bool wake = full && ahead + 2 * kBatch <= rules.maxAhead &&
                      aheadEntries <= rules.maxAheadEntries - rules.maxAheadEntries / 8 &&
                      idleReaders > 0;
    if (wake) full = false;
    guard.unlock();
    if (wake) work.notify_all();
  }
};

std::size_t WalkRules::DefaultWalkThreads() {
  // One processor is left to the consumer, which draws every folder's lines in order and is
  // busy for most of a walk: a reader beside it on its processor delays every folder after it
  // (on 8 processors, 0.45 s with 8 readers and 0.39 s with 7). On two, both readers gain more.
  const std::size_t processors = UsableProcessors();
  return processors > 2 ? processors - 1 : processors;
}

std::size_t WalkRules::MostReaders() const {
  return threads + std::min(threads * kSlowReadersPerReader, kMostSlowReaders);
}

Walk::Walk(Folder root, WalkRules rules) : state_(std::make_unique<State>(std::move(rules))) {
  State& s = *state_;
  s.root = new Node;
  s.rootPath = root.path();
  s.root->folder = s.Share(std::move(root));
  s.head = s.tail = s.unreadHead = s.unreadTail = s.root;
  s.slowReaders = s.rules.MostReaders() - s.rules.threads;
  s.recycled.resize(s.rules.threads + s.slowReaders);
  s.spares.resize(s.rules.threads + s.slowReaders);
  s.spentNodes.resize(s.rules.threads + s.slowReaders);
  s.spareNodes.resize(s.rules.threads + s.slowReaders);
  for (std::size_t i = 0; i < s.rules.threads; ++i) {
    try {
      s.threads.emplace_back([&s, i] { s.ReaderLoop(i); });
    } catch (const std::system_error&) {
      break;  // fewer threads, or none: the consumer reads what they do not
    }
  }
}

Walk::~Walk() {
  State& s = *state_;
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    s.cancelled = true;
    s.cancelFlag.store(true, std::memory_order_relaxed);
  }
  s.work.notify_all();
  s.slowWork.notify_all();
  for (auto& t : s.threads) t.join();
  // Every node left is in the order list or above one that is.
  std::vector<Node*> left;
  for (Node* n = s.head; n; n = n->next) left.push_back(n);
  for (Node* n : left) {
    n->state = Node::State::Taken;
    n->result.reset();
    s.Release(n);
  }
  s.CloseHeldFolders(0);
  s.closing.clear();
  for (auto* nodes : {&s.spentNodes, &s.spareNodes}) {
    for (auto& kept : *nodes) {
      for (Node* n : kept) delete n;
    }
  }
  if (s.root) {
    s.root->result.reset();
    s.root->folder.reset();
  }
  delete s.root;
}

Locked::Locked(Walk::State& s) : s_(s), guard_(s.lock, std::defer_lock) { lock(); }

void Locked::lock() {
  for (int i = 0; i < kSpins; ++i) {
    if (guard_.try_lock()) return;
    CpuRelax();
  }
  guard_.lock();
}

void Locked::unlock() {
  if (!guard_.owns_lock()) return;
  auto doomed = std::move(s_.closing);
  s_.closing.clear();
  guard_.unlock();
}

std::unique_ptr<WalkFolder> Walk::Next() { return state_->Next(); }

void Walk::Recycle(std::unique_ptr<WalkFolder> folder) {
  if (!folder) return;
  // Handed on to its reader at the next Next, which takes the lock anyway.
  if (folder->maker < state_->threads.size()) state_->given.push_back(std::move(folder));
}

void Walk::WantSizes(bool wanted) { state_->sizesWanted.store(wanted, std::memory_order_relaxed); }

std::size_t Walk::MostOpen() const { return state_->count->most.load(std::memory_order_relaxed); }

}  // namespace platform
