#pragma once
// Reads a walk's next folders on a second thread while the list is being written.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "extractor/core/listing_source.h"

namespace extractor {

/// Runs `source` on a thread of its own and hands out its folders in the same order. It reads
/// ahead while fewer than `budget` entries wait unread, so memory stays bounded whatever the
/// tree. Each side wakes the other only after a batch of work, not for every folder, so the
/// threads do not spend their time handing over. When no thread can be started, the folders
/// are read on demand instead.
class ReadAhead : public ListingSource {
 public:
  static constexpr std::size_t kBudget = 1 << 15;
  /// Folders a waiting reader lets pile up before it is woken (fewer when the budget is half
  /// spent, or the walk has ended).
  static constexpr std::size_t kBatch = 32;

  explicit ReadAhead(std::unique_ptr<ListingSource> source, std::size_t budget = kBudget);
  /// Stops reading ahead and waits for the thread.
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  /// The next folder, waiting for it when it has not been read yet. An exception the source
  /// threw is thrown here, in its place in the order.
  std::shared_ptr<const Listing> Next() override;

 private:
  void Run();
  bool ReaderMayGo() const;  // with mutex_ held

  std::unique_ptr<ListingSource> source_;
  const std::size_t budget_;
  std::mutex mutex_;
  std::condition_variable readable_;  // the reader waits here
  std::condition_variable writable_;  // the thread waits here
  bool readerWaits_ = false;
  bool writerWaits_ = false;
  std::deque<std::shared_ptr<const Listing>> ready_;
  std::size_t waiting_ = 0;  // entries in ready_, each folder counting one more
  bool finished_ = false;    // the source has no more folders, or failed
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // declared last: it starts once everything above exists
};

/// True when the machine has a second core for reading ahead.
bool ReadAheadPays();

}  // namespace extractor
