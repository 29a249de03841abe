// The descriptor budget: counting what is held, giving folders up when it is spent, and opening
// them again from their names.
#include "walk_state.h"

#include "platform/error.h"
#include "platform/paths.h"

namespace platform {

std::shared_ptr<const Folder> Walk::State::Share(Folder folder) {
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

std::shared_ptr<const Folder> Walk::State::KeepForSizes(std::shared_ptr<const Folder> folder) {
  const Folder* raw = folder.get();
  return std::shared_ptr<const Folder>(
      raw, [count = count, held = std::move(folder)](const Folder*) mutable {
        held.reset();
        count->keptForSizes.fetch_sub(1, std::memory_order_relaxed);
        count->released.notify_all();
      });
}

void Walk::State::AddOpen(Node* n) {
  if (n == root || n->inOpenList) return;
  n->inOpenList = true;
  n->openPrev = nullptr;
  n->openNext = openHead;
  if (openHead) openHead->openPrev = n;
  openHead = n;
}

void Walk::State::DropOpen(Node* n) {
  if (!n->inOpenList) return;
  if (n->openPrev) n->openPrev->openNext = n->openNext;
  if (n->openNext) n->openNext->openPrev = n->openPrev;
  if (openHead == n) openHead = n->openNext;
  n->inOpenList = false;
  if (n->folder) closing.push_back(std::move(n->folder));
}

bool Walk::State::CloseHeldFolders(std::size_t keep) {
  std::vector<Node*> held;
  for (Node* n = openHead; n; n = n->openNext) held.push_back(n);
  if (held.size() <= keep) return false;
  std::sort(held.begin(), held.end(),
            [](const Node* a, const Node* b) { return a->depth < b->depth; });
  for (std::size_t i = 0; i + keep < held.size(); ++i) DropOpen(held[i]);
  return true;
}

std::shared_ptr<const Folder> Walk::State::OpenBelow(const Folder& parent, const std::string& name,
                                                     bool link, const Node* node,
                                                     const std::string* joined) {
  if (count->open.load(std::memory_order_relaxed) >= rules.maxOpen) {
    Locked guard(*this);
    CloseHeldFolders(rules.maxOpen / 4);
  }
  for (int waits = 0;; ++waits) {
    try {
      return Share(parent.OpenChild(name, joined ? *joined : Join(parent.path(), name), link));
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

std::shared_ptr<const Folder> Walk::State::ParentFolder(Node* node) {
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
    from = OpenBelow(*from, n->name, n->link, node);
    if (i >= keep) continue;
    Locked guard(*this);
    if (n->pending > 0 && !n->folder) {
      n->folder = from;
      AddOpen(n);
    }
  }
  return from;
}

void Walk::State::Retreat(Node* node) {
  Locked guard(*this);
  --reading;
  --ahead;
  node->state = Node::State::Known;  // still in the unread list, in its place
  if (node->from) closing.push_back(std::move(node->from));
  const bool wakeConsumer = consumerWaiting && head == node;
  guard.unlock();
  if (wakeConsumer) ready.notify_one();
}

}  // namespace platform
