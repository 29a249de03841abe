#pragma once
// The walk's own parts, shared by its files (see walk.cpp for the map).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ignore_rules.h"
#include "platform/walk.h"
#include "platform/way_down.h"

namespace platform {
namespace walk_parts {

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
  // Open while subfolders are still to be opened from it (null when given up to save descriptors).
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
  // Set by the read of this folder, before its subfolders exist, and then only read by theirs.
  bool link = false;        // entered through a link to a folder (WalkChoices::follow)
  IgnoreRules::Ptr ignore;  // the rules in force in it (WalkChoices::gitignore)
  WayDown::Ptr way;         // the folders from the root down to it (WalkChoices::follow)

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

inline void CpuRelax() {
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

// What holds the readers back: how far ahead of the consumer they may read, and when they are
// woken again once they have filled that room.
struct Backpressure {
  std::size_t maxAhead;         // folders being read or read and not taken
  std::size_t maxAheadEntries;  // entries of those read and not taken
  // Folders the consumer takes under one lock, when that many are read in a row.
  static constexpr std::size_t kBatch = 32;
  // How near the consumer a folder must be to be read when there is no room ahead.
  static constexpr std::size_t kReach = 2 * kBatch;

  bool Room(std::size_t ahead, std::size_t aheadEntries) const {
    return ahead < maxAhead && aheadEntries < maxAheadEntries;
  }
  // The wake rule: readers that filled the room wait until about half of it is free again.
  bool RoomAgain(std::size_t ahead, std::size_t aheadEntries) const {
    return ahead + 2 * kBatch <= maxAhead && aheadEntries <= maxAheadEntries - maxAheadEntries / 8;
  }
};
// Folders given back that each reader keeps to read into again, for their memory: small ones
// only, so that all the readers keep no more than the room ahead holds. A reader for a waiting
// disk, which reads only for a while, keeps fewer.
constexpr std::size_t kReuseFolders = 256;
constexpr std::size_t kSlowReaderReuseFolders = 16;
constexpr std::size_t kReuseEntries = 128;
// Nodes given back to a reader that it keeps to make its next ones from, and how many may wait
// for it to take them (beyond that the consumer frees them itself): a walk makes and frees a
// node for every folder, and a node freed on another thread contends for its maker's arena.
constexpr std::size_t kReuseNodes = 256;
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

}  // namespace walk_parts

using namespace walk_parts;  // NOLINT: the walk's files only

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
  Backpressure room{rules.maxAhead, rules.maxAheadEntries};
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
  FileId rootId;                              // for WalkChoices::oneFileSystem and follow
  std::vector<SystemError> rootIgnoreUnread;  // ignore files above the root, unread
  std::vector<std::vector<std::unique_ptr<WalkFolder>>> recycled;  // by the reader that made it
  // Each reader's own, touched by it alone: folders to read into, their memory kept.
  std::vector<std::vector<std::unique_ptr<WalkFolder>>> reuseFolders;
  std::vector<std::unique_ptr<WalkFolder>> given;  // back from the consumer, not yet handed on
  std::vector<std::vector<Node*>> spentNodes;      // by the reader that made them
  std::vector<std::vector<Node*>> reuseNodes;      // each reader's own, like `reuseFolders`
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

  // --- the order (walk_order.cpp) ------------------------------------------------------------
  // Files the folder read into the walk: its subfolders to enter follow it, in its order.
  Node* Finish(Node* node, std::unique_ptr<WalkFolder> result, std::shared_ptr<const Folder> folder,
               std::exception_ptr failure, std::size_t maker);
  // Puts `children` right after `node` in walk order: nothing after it lies below it yet. In
  // the unread list they take the place of `node`, which stayed there while it was read.
  void Insert(Node* node, const std::vector<Node*>& children);
  // Puts `n` in the unread list before `after` (at its end when null).
  void LinkUnread(Node* n, Node* after);
  void Unlink(Node* n);
  void UnlinkUnread(Node* n);
  // Marks `n` as being read; under the lock. It keeps its place in the unread list until it
  // is read, so that its subfolders find theirs without a search.
  void Begin(Node* n);
  // The folder reader `maker` reads next, or null: none may begin, or it has memory to free.
  Node* Pick(std::size_t maker);
  // Within the room ahead; and beyond it for the few folders the consumer comes to next, which
  // became known only after the room was taken by folders further on.
  bool MayBegin(const Node* n) const;
  std::unique_ptr<WalkFolder> Next();
  // Takes the next folder in walk order, waiting for it, and the read ones right after it:
  // one lock for a batch.
  void TakeBatch();

  // --- the descriptor budget (walk_descriptors.cpp) ------------------------------------------
  std::shared_ptr<const Folder> Share(Folder folder);
  // `folder` as handed to the consumer for sizes: counted apart, as only the consumer gives
  // it back.
  std::shared_ptr<const Folder> KeepForSizes(std::shared_ptr<const Folder> folder);
  void AddOpen(Node* n);
  void DropOpen(Node* n);
  // Closes the folders held for later subfolders, the shallowest first (their subfolders come
  // last), until at most `keep` are left; the root's stays. Reads under way keep theirs to the
  // end of their call. False when none was closed.
  bool CloseHeldFolders(std::size_t keep);
  // Opens `name` below `parent` for the read of `node`, giving back held folders when the
  // budget is spent or the system has no descriptor left. Then only the read the consumer
  // waits for waits for descriptors; any other gives way (Starved) and is read again later.
  // `joined`, when given, is Join(parent.path(), name).
  // `link`: the child is a link to a folder, entered (WalkChoices::follow).
  std::shared_ptr<const Folder> OpenBelow(const Folder& parent, const std::string& name, bool link,
                                          const Node* node, const std::string* joined = nullptr);
  // The folder of `node`'s parent to open it from, opened again from the nearest folder still
  // open above when it was given up to save descriptors; the deepest few opened on the way are
  // kept, as their later subfolders come soonest.
  std::shared_ptr<const Folder> ParentFolder(Node* node);
  // A read that gave way goes back among the unread, in its place.
  void Retreat(Node* node);

  // --- the reuse pools (walk_pools.cpp) ------------------------------------------------------
  // A folder given back earlier, emptied but with its memory, or a new one.
  std::unique_ptr<WalkFolder> FolderToReadInto(std::size_t maker);
  // Frees `n` once it is taken and no node below it is left, and so on upwards; under the
  // lock. Its maker gets it back to reuse.
  void Release(Node* n);
  // A node for reader `maker` to fill: one it made before and got back, or a new one.
  Node* NewNode(std::size_t maker);
  // Nodes back from the consumer, on the thread that made them: kept to reuse, or freed.
  void KeepNodesToReuse(std::size_t maker, std::vector<Node*>& spent);
  // Folders back from the consumer: kept to read into again, or freed, by the thread that made
  // them, since freeing another thread's memory contends for that thread's malloc arena.
  void KeepFoldersToReuse(std::size_t maker, std::vector<std::unique_ptr<WalkFolder>>& spent);

  // --- reading, and the readers that join while reads wait (walk_readers.cpp) ----------------
  // Reads `node`; `maker` is the reading thread's number (kConsumer for the consumer's). A
  // reader gets the next folder to read, if any, chosen under the same lock.
  Node* Read(Node* node, std::size_t maker);
  // Lets the slow readers read for a while when the open or the listing waited for the disk.
  void NoteWait(Clock::duration open, Clock::duration list, std::size_t entries,
                const std::string& path);
  bool SlowSpell() const;
  // The full path of `node` from the names above it (only when no folder above tells it).
  std::string PathOf(const Node* node) const;
  void List(WalkFolder& out, const std::shared_ptr<const Folder>& folder, Node* node);
  // The walk's choices for `node`'s folder, before its entries are visited: its ignore rules
  // and its way down.
  void ChoicesOf(WalkFolder& out, const Folder& folder, Node* node);
  // The rule's answer for entry `i`, with the walk's choices around it.
  Visit VisitEntry(WalkFolder& out, std::size_t i, const Folder& folder, const Node* node);
  void ReadSizes(WalkFolder& out, const Folder& folder);
  // A reader's loop; a slow reader reads only while reads wait for the disk.
  void ReaderLoop(std::size_t maker);
  void StartSlowReaders();
};

}  // namespace platform
