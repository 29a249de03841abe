// The walk (platform/walk.h). Its parts:
//   walk.cpp              this map; the walk's face: start, Next, Recycle, the end
//   walk_state.h          the shared state: nodes, counts, tuning numbers, Backpressure
//   walk_order.cpp        the order: which folder comes next, which a reader takes, batches
//   walk_descriptors.cpp  the descriptor budget: held folders, giving up, opening again
//   walk_pools.cpp        the reuse pools of folders and nodes
//   walk_readers.cpp      reading a folder, the readers' loop, readers that join a slow disk
//
// Lists (intrusive, through Node; all under `lock`):
//   order   head..tail              every folder not yet taken, in walk order
//   unread  unreadHead..unreadTail  those not read yet or being read, in walk order
//   open    openHead                nodes holding a folder for subfolders still to open
//
// Locks: `lock` (the walk's; Locked spins a little first and closes given-up folders after it
// is released) guards the lists, the counts ahead and the queues between threads; the count of
// descriptors has its own lock, only to wait for one to come back.
//
// Who owns each pool:
//   reuseFolders[r], reuseNodes[r]  reader r alone (no lock)
//   recycled[r], spentNodes[r]      filled by the consumer, emptied by reader r (under `lock`)
//   given, taken, threads           the consumer alone
#include "walk_state.h"

#include "platform/ignore_files.h"
#include "processors.h"

namespace platform {

std::uint64_t WalkFolder::Size(std::size_t index) const {
  if (sizesRead) return sizes[index];
  return folder ? folder->Info(entries[index].name).size : 0;
}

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
  const WalkChoices& choices = s.rules.choices;
  if (choices.oneFileSystem || choices.follow) s.rootId = root.Identity();
  if (choices.follow) s.root->way = WayDown::Step(nullptr, s.rootId);
  if (choices.gitignore) {
    IgnoreStart start = IgnoreRulesAt(s.rootPath);
    s.root->ignore = std::move(start.rules);
    s.rootIgnoreUnread = std::move(start.unread);
  }
  s.root->folder = s.Share(std::move(root));
  s.head = s.tail = s.unreadHead = s.unreadTail = s.root;
  s.slowReaders = s.rules.MostReaders() - s.rules.threads;
  s.recycled.resize(s.rules.threads + s.slowReaders);
  s.reuseFolders.resize(s.rules.threads + s.slowReaders);
  s.spentNodes.resize(s.rules.threads + s.slowReaders);
  s.reuseNodes.resize(s.rules.threads + s.slowReaders);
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
  for (auto* nodes : {&s.spentNodes, &s.reuseNodes}) {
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
