// The reuse pools: folders and nodes given back, kept by the reader that made them to fill again.
#include "walk_state.h"

namespace platform {

std::unique_ptr<WalkFolder> Walk::State::FolderToReadInto(std::size_t maker) {
  if (maker == kConsumer || reuseFolders[maker].empty()) return std::make_unique<WalkFolder>();
  std::unique_ptr<WalkFolder> f = std::move(reuseFolders[maker].back());
  reuseFolders[maker].pop_back();
  f->path.clear();
  f->visits.clear();
  f->error = 0;
  f->entered = true;
  f->sizes.clear();
  f->modified.clear();
  f->sizesRead = false;
  f->unsized.clear();
  f->unreadIgnoreFiles.clear();
  f->folder.reset();
  // Emptied here, before the read, so that a folder that cannot be entered, which never
  // reaches `prepare`, carries nothing of the folder read into this memory before.
  if (f->made) f->made->Clear();
  return f;  // its entries are listed over
}

void Walk::State::Release(Node* n) {
  while (n && n->state == Node::State::Taken && n->live == 0 && n != root) {
    Node* parent = n->parent;
    DropOpen(n);
    n->ignore.reset();  // the folders above keep theirs only while a node below needs them
    n->way.reset();
    if (n->maker < spentNodes.size() && spentNodes[n->maker].size() < kMostSpentNodes) {
      spentNodes[n->maker].push_back(n);
    } else {
      delete n;
    }
    if (parent) --parent->live;
    n = parent;
  }
}

Node* Walk::State::NewNode(std::size_t maker) {
  if (maker == kConsumer || reuseNodes[maker].empty()) {
    Node* n = new Node;
    n->maker = maker;
    return n;
  }
  Node* n = reuseNodes[maker].back();
  reuseNodes[maker].pop_back();
  n->Reuse();
  n->maker = maker;
  return n;
}

void Walk::State::KeepNodesToReuse(std::size_t maker, std::vector<Node*>& spent) {
  auto& kept = reuseNodes[maker];
  for (Node* n : spent) {
    if (kept.size() < kReuseNodes) {
      n->failure = nullptr;
      kept.push_back(n);
    } else {
      delete n;
    }
  }
  spent.clear();
}

void Walk::State::KeepFoldersToReuse(std::size_t maker,
                                     std::vector<std::unique_ptr<WalkFolder>>& spent) {
  auto& kept = reuseFolders[maker];
  const std::size_t most = maker < rules.threads ? kReuseFolders : kSlowReaderReuseFolders;
  for (auto& folder : spent) {
    if (kept.size() >= most) break;
    // A large folder's memory is not kept for the small ones that mostly follow.
    if (folder->entries.capacity() > kReuseEntries) continue;
    folder->folder.reset();  // no descriptor is held for a folder to reuse
    kept.push_back(std::move(folder));
  }
  spent.clear();
}

}  // namespace platform
