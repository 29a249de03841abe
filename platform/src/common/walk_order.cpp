// The walk order: the order and unread lists, which folder a reader takes, and the consumer's
// batches.
#include "walk_state.h"

namespace platform {

Node* Walk::State::Finish(Node* node, std::unique_ptr<WalkFolder> result,
                          std::shared_ptr<const Folder> folder, std::exception_ptr failure,
                          std::size_t maker) {
  thread_local std::vector<Node*> children;  // the memory kept for the next folder
  children.clear();
  if (!failure && folder) {
    for (std::size_t i = 0; i < result->entries.size(); ++i) {
      if (result->visits[i] != Visit::Enter) continue;
      Node* child = NewNode(maker);
      child->parent = node;
      child->name = result->entries[i].name;
      child->depth = node->depth + 1;
      child->link = result->entries[i].kind == EntryKind::FolderLink;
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

void Walk::State::Insert(Node* node, const std::vector<Node*>& children) {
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

void Walk::State::LinkUnread(Node* n, Node* after) {
  n->unreadNext = after;
  n->unreadPrev = after ? after->unreadPrev : unreadTail;
  (n->unreadPrev ? n->unreadPrev->unreadNext : unreadHead) = n;
  (after ? after->unreadPrev : unreadTail) = n;
}

void Walk::State::Unlink(Node* n) {
  (n->prev ? n->prev->next : head) = n->next;
  (n->next ? n->next->prev : tail) = n->prev;
  n->prev = n->next = nullptr;
}

void Walk::State::UnlinkUnread(Node* n) {
  (n->unreadPrev ? n->unreadPrev->unreadNext : unreadHead) = n->unreadNext;
  (n->unreadNext ? n->unreadNext->unreadPrev : unreadTail) = n->unreadPrev;
  n->unreadPrev = n->unreadNext = nullptr;
}

void Walk::State::Begin(Node* n) {
  n->state = Node::State::Reading;
  ++ahead;
  ++reading;
  if (n != root) n->from = n->parent->folder;
}

Node* Walk::State::Pick(std::size_t maker) {
  if (cancelled || !recycled[maker].empty() || !spentNodes[maker].empty()) return nullptr;
  Node* n = unreadHead;
  while (n && n->state == Node::State::Reading) n = n->unreadNext;  // a few, one a reader
  if (!n || !MayBegin(n) || (starved && n != head)) {
    if (n && !MayBegin(n)) full = true;  // woken once half of the room is free again
    return nullptr;
  }
  return n;
}

bool Walk::State::MayBegin(const Node* n) const {
  if (room.Room(ahead, aheadEntries)) return true;
  std::size_t steps = 0;
  for (const Node* m = head; m && steps < Backpressure::kReach; m = m->next, ++steps) {
    if (m == n) return true;
  }
  return false;
}

std::unique_ptr<WalkFolder> Walk::State::Next() {
  if (taken.empty()) TakeBatch();
  if (taken.empty()) return nullptr;
  Taken next = std::move(taken.front());
  taken.pop_front();
  if (next.failure) std::rethrow_exception(next.failure);
  return std::move(next.folder);
}

void Walk::State::TakeBatch() {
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
  for (Node* n = head; n && n->state == Node::State::Read && taken.size() < Backpressure::kBatch;
       n = head) {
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
  const bool wake = full && room.RoomAgain(ahead, aheadEntries) && idleReaders > 0;
  if (wake) full = false;
  guard.unlock();
  if (wake) work.notify_all();
}

}  // namespace platform
