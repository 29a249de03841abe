#pragma once
// Reads the folders of a walk ahead of it on a second thread: each folder is opened, listed,
// sorted and (when sizes are wanted) its files' sizes read while the walk is still drawing the
// lines of the folders before it. The walk takes the listings in its own order, so nothing it
// delivers changes; only the system calls happen earlier.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "lister/core/folder_reader.h"

namespace lister {

class ReadAheadReader : public FolderReader {
 public:
  /// Starts reading `root` and everything below it in walk order (children in listing order,
  /// hidden folders, folder links and those `rule` refuses not entered). `sizesWanted` is the
  /// first size hint. A subfolder that cannot be entered throws its error when the walk
  /// reaches it, and the reading goes on with the next.
  ReadAheadReader(std::string root, bool sizesWanted, EnterRule rule = {});
  /// Stops the thread and waits for it; listings not taken are dropped.
  ~ReadAheadReader() override;
  ReadAheadReader(const ReadAheadReader&) = delete;
  ReadAheadReader& operator=(const ReadAheadReader&) = delete;

  /// Takes the next listing, waiting for it. A folder that could not be entered throws its
  /// error here, when the walk reaches it.
  void EnterRoot(const std::string& path) override { Take(path); }
  void EnterChild(std::string_view, std::string path) override { Take(path); }
  FolderListing List() override { return std::move(current_.listing); }
  void Leave() override {}
  void WantSizes(bool wanted) override { sizesWanted_.store(wanted, std::memory_order_relaxed); }
  /// Kept until the next listing is taken, then handed to the thread in one go.
  void Return(std::vector<platform::Entry>&& entries) override {
    returned_.push_back(std::move(entries));
  }

 private:
  struct Read {
    std::string path;
    FolderListing listing;
    std::exception_ptr failure;  // entering failed: the last read, the thread has ended
  };

  void Take(const std::string& path);
  bool BatchReady() const;
  bool Full() const;
  void Walk(const std::string& root);
  bool Deliver(Read read);
  void Finish();

  std::mutex lock_;
  std::condition_variable ready_;      // the walk waits here for listings
  std::condition_variable spaceFree_;  // the thread waits here for room
  std::deque<Read> queue_;
  // Entries go back to the thread that allocated them: freeing memory of another thread's
  // malloc arena contends for that arena's lock with every allocation the thread makes.
  using EntryBatch = std::vector<std::vector<platform::Entry>>;
  EntryBatch returned_;  // the walk's, not yet handed over
  EntryBatch spent_;     // handed over, not yet freed
  EntryBatch freeing_;   // the thread's
  std::size_t queuedEntries_ = 0;
  bool walkWaiting_ = false;
  bool walkUrgent_ = false;  // the walk has waited long enough to take any one listing
  bool readerWaiting_ = false;
  bool finished_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> sizesWanted_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), for the thread to read without the lock
  Read current_;
  EnterRule rule_;
  std::thread thread_;  // last: started once everything above is in place
};

}  // namespace lister
