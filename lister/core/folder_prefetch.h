#pragma once
// A second reader: opens and lists, on a helper thread, folders the reading thread will come
// to later, so that the two share the system calls of a walk. Only a few are asked for at a
// time, each holding its parent's descriptor until it is read and its own until it is taken.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lister/core/folder_listing.h"

namespace lister {

class FolderPrefetch {
 public:
  struct Ticket;

  /// Starts the helper thread when `enabled`; without one (none could be started) nothing is
  /// ever asked for.
  explicit FolderPrefetch(bool enabled);
  /// Stops the helper and waits for it; what was read and not taken is dropped.
  ~FolderPrefetch();
  FolderPrefetch(const FolderPrefetch&) = delete;
  FolderPrefetch& operator=(const FolderPrefetch&) = delete;

  struct Wanted {
    std::string_view name;  // of a subfolder of the parent
    std::string path;       // its full path
  };

  /// Asks for the subfolders `wanted` of `parent` to be read, the last asked read first. When
  /// as many are asked for as may be, the oldest not being read is given up for a new one (the
  /// walk comes to the oldest last). A null ticket for one not taken: there is no helper, or
  /// every ticket is being read.
  std::vector<std::shared_ptr<Ticket>> Ask(const std::shared_ptr<const platform::Folder>& parent,
                                           std::vector<Wanted> wanted);

  /// What was read for `ticket`, waiting while the helper reads it: true with the folder and
  /// its listing; false when the helper had not begun, and will not (the caller reads it
  /// itself). Throws what opening the folder threw.
  bool Take(Ticket& ticket, std::shared_ptr<const platform::Folder>& folder,
            FolderListing& listing);

 private:
  void Run();
  /// Gives up the oldest ticket that is not being read; false when there is none.
  bool GiveUpOldest();

  std::mutex lock_;
  std::condition_variable work_;                  // the helper waits here for tickets
  std::condition_variable done_;                  // a taker waits here for a ticket being read
  std::vector<std::shared_ptr<Ticket>> waiting_;  // the last asked is read first
  std::deque<std::shared_ptr<Ticket>> asked_;     // not yet taken, the oldest first
  bool helperIdle_ = false;                       // waiting for a ticket
  bool takerWaiting_ = false;                     // waiting for a ticket being read
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything above is in place
};

}  // namespace lister
