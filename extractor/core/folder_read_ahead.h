#pragma once
// The listings of a FolderWalk, read on a second thread ahead of the writer of the list.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "extractor/core/folder_walk.h"

namespace extractor {

/// Gives the listings of `walk` in its own order, so nothing delivered changes; only the system
/// calls happen earlier. With `ahead`, a second thread reads up to a few hundred folders (or
/// some ten thousand entries) ahead; without it, or when no thread can be started, each folder
/// is read when asked for.
class FolderReadAhead {
 public:
  FolderReadAhead(FolderWalk walk, bool ahead);
  /// Stops the thread and waits for it; listings not taken are dropped.
  ~FolderReadAhead();
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  /// As FolderWalk::Next. What the walk threw on the thread is thrown here, in its turn.
  std::shared_ptr<const Listing> Next();

 private:
  void Run();
  bool Full() const;

  FolderWalk walk_;
  std::mutex lock_;
  std::condition_variable ready_;      // the writer waits here for listings
  std::condition_variable spaceFree_;  // the thread waits here for room
  std::deque<std::shared_ptr<const Listing>> queue_;
  std::size_t queuedEntries_ = 0;
  bool takerWaiting_ = false;
  bool takerUrgent_ = false;  // the writer has waited long enough to take any one listing
  bool readerWaiting_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: started once everything above is in place
};

}  // namespace extractor
