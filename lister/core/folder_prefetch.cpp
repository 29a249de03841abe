/*
 * Lets a helper thread open and list subfolders ahead of the walk. Ask queues tickets under the
 * shared lock and wakes the helper only when it is idle. Run takes the newest waiting ticket,
 * reads it outside the lock and marks it Read. Take either claims a ticket that has not started,
 * so the caller reads that folder itself, or waits on `done_` until the ticket is Read.
 * GiveUpOldest keeps at most 32 tickets outstanding.
 */
#include "lister/core/folder_prefetch.h"

#include <system_error>

namespace lister {
namespace {

// Tickets asked for and not yet taken; each holds a descriptor or two.
constexpr std::size_t kMaxOutstanding = 32;

}  // namespace

// State moves from Waiting to Reading to Read. A Waiting or Read ticket can become Dropped
// instead, and then the helper skips it and Take returns false.
struct FolderPrefetch::Ticket {
  enum class State { Waiting, Reading, Read, Dropped };
  State state = State::Waiting;
  std::shared_ptr<const platform::Folder> parent;  // until the helper has opened the folder
  std::string name;
  std::string path;
  std::shared_ptr<const platform::Folder> folder;
  FolderListing listing;
  std::exception_ptr failure;
};

FolderPrefetch::FolderPrefetch(bool enabled) {
  if (!enabled) return;
  try {
    // Starting a thread can throw std::system_error; in that case `thread_` stays unjoinable and
    // Ask returns only null tickets.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No helper: the reading thread reads every folder itself.
  }
}

FolderPrefetch::~FolderPrefetch() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // The flag is set under the lock so that the helper's wait predicate cannot miss it.
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

std::vector<std::shared_ptr<FolderPrefetch::Ticket>> FolderPrefetch::Ask(
    const std::shared_ptr<const platform::Folder>& parent, std::vector<Wanted> wanted) {
  std::vector<std::shared_ptr<Ticket>> tickets(wanted.size());
  if (!thread_.joinable()) return tickets;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    tickets[i] = std::make_shared<Ticket>();
    tickets[i]->parent = parent;
    tickets[i]->name = wanted[i].name;
    tickets[i]->path = std::move(wanted[i].path);
  }
  bool wake = false;
  {
    // One lock for the lot: the reader and the helper meet here for every folder.
    const std::lock_guard<std::mutex> guard(lock_);
    for (auto& ticket : tickets) {
      // Once 32 tickets are out, the oldest one not being read is given up. If every ticket is
      // being read, the new ticket becomes null.
      if (asked_.size() >= kMaxOutstanding && !GiveUpOldest()) {
        ticket.reset();
        continue;
      }
      asked_.push_back(ticket);
      waiting_.push_back(ticket);
    }
    // A busy helper does not need a notify, because it checks `waiting_` again before it waits.
    wake = helperIdle_ && !waiting_.empty();
  }
  if (wake) work_.notify_one();
  return tickets;
}

bool FolderPrefetch::GiveUpOldest() {
  for (auto it = asked_.begin(); it != asked_.end(); ++it) {
    Ticket& ticket = **it;
    // A Reading ticket cannot be dropped, because the helper writes its fields without holding the
    // lock.
    if (ticket.state == Ticket::State::Reading) continue;
    ticket.state = Ticket::State::Dropped;  // the helper passes over it, the taker reads it
    ticket.parent.reset();
    ticket.folder.reset();
    ticket.listing = {};
    ticket.failure = nullptr;
    // The ticket stays in `waiting_`, and Run passes over it there because of its Dropped state.
    asked_.erase(it);
    return true;
  }
  return false;
}

bool FolderPrefetch::Take(Ticket& ticket, std::shared_ptr<const platform::Folder>& folder,
                          FolderListing& listing) {
  std::unique_lock<std::mutex> lock(lock_);
  if (ticket.state == Ticket::State::Dropped) return false;
  // A Waiting ticket is claimed as Dropped so the helper skips it. A Reading ticket is waited for,
  // and a Read one passes the wait at once.
  if (ticket.state == Ticket::State::Waiting) {
    ticket.state = Ticket::State::Dropped;
  } else {
    takerWaiting_ = true;
    done_.wait(lock, [&] { return ticket.state == Ticket::State::Read; });
    takerWaiting_ = false;
  }
  for (auto it = asked_.begin(); it != asked_.end(); ++it) {
    if (it->get() == &ticket) {
      asked_.erase(it);
      break;
    }
  }
  if (ticket.state == Ticket::State::Dropped) {
    ticket.parent.reset();
    return false;
  }
  // The lock can be released here: once a ticket is Read, the helper never touches it again.
  lock.unlock();
  if (ticket.failure) std::rethrow_exception(ticket.failure);
  folder = std::move(ticket.folder);
  listing = std::move(ticket.listing);
  return true;
}

void FolderPrefetch::Run() {
  for (;;) {
    std::shared_ptr<Ticket> ticket;
    {
      std::unique_lock<std::mutex> lock(lock_);
      helperIdle_ = true;
      work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      helperIdle_ = false;
      if (stopping_) return;
      // Tickets are taken from the back, so the last one asked for is read first.
      ticket = std::move(waiting_.back());
      waiting_.pop_back();
      if (ticket->state == Ticket::State::Dropped) continue;
      ticket->state = Ticket::State::Reading;
    }
    try {
      ticket->folder = std::make_shared<const platform::Folder>(
          ticket->parent->OpenChild(ticket->name, ticket->path));
      // Sizes are left to the walk, which reads them as it draws the lines.
      ticket->listing = ReadListing(ticket->folder, false);
    } catch (...) {
      ticket->failure = std::current_exception();
    }
    // The parent's descriptor is released as soon as the child has been opened or has failed.
    ticket->parent.reset();
    bool wake = false;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      ticket->state = Ticket::State::Read;
      // `done_` is notified only when a taker is waiting; a later Take sees Read through its wait
      // predicate.
      wake = takerWaiting_;
    }
    if (wake) done_.notify_one();
  }
}

}  // namespace lister
