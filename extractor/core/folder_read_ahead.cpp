#include "extractor/core/folder_read_ahead.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace extractor {
namespace {

// How far ahead the thread reads; it resumes once half of it is taken.
constexpr std::size_t kMaxFolders = 256;
constexpr std::size_t kMaxEntries = 16384;
// The writer wakes for a batch rather than for each listing, but never waits long for one.
constexpr std::size_t kBatch = 16;
constexpr auto kBatchWait = std::chrono::milliseconds(2);

}  // namespace

FolderReadAhead::FolderReadAhead(FolderWalk walk, bool ahead) : walk_(std::move(walk)) {
  if (!ahead) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: each folder is read when asked for, as it always may be.
  }
}

FolderReadAhead::~FolderReadAhead() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    cancelled_ = true;
  }
  spaceFree_.notify_one();
  thread_.join();
}

std::shared_ptr<const Listing> FolderReadAhead::Next() {
  if (!thread_.joinable()) return walk_.Next();
  std::unique_lock<std::mutex> lock(lock_);
  if (queue_.empty() && !finished_) {
    takerWaiting_ = true;
    if (!ready_.wait_for(lock, kBatchWait,
                         [this] { return finished_ || queue_.size() >= kBatch; })) {
      takerUrgent_ = true;  // any one listing will do now
      ready_.wait(lock, [this] { return finished_ || !queue_.empty(); });
    }
    takerWaiting_ = takerUrgent_ = false;
  }
  if (queue_.empty()) {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return nullptr;
  }
  auto listing = std::move(queue_.front());
  queue_.pop_front();
  queuedEntries_ -= listing->entries.size() + 1;
  const bool wake =
      readerWaiting_ && queue_.size() <= kMaxFolders / 2 && queuedEntries_ <= kMaxEntries / 2;
  lock.unlock();
  if (wake) spaceFree_.notify_one();
  return listing;
}

bool FolderReadAhead::Full() const {
  return queue_.size() >= kMaxFolders || queuedEntries_ >= kMaxEntries;
}

void FolderReadAhead::Run() {
  std::exception_ptr failure;
  try {
    while (auto listing = walk_.Next()) {
      std::unique_lock<std::mutex> lock(lock_);
      if (Full()) {
        readerWaiting_ = true;
        spaceFree_.wait(lock, [this] {
          return cancelled_ ||
                 (queue_.size() <= kMaxFolders / 2 && queuedEntries_ <= kMaxEntries / 2);
        });
        readerWaiting_ = false;
      }
      if (cancelled_) return;
      queuedEntries_ += listing->entries.size() + 1;
      queue_.push_back(std::move(listing));
      const bool wake = takerWaiting_ && (takerUrgent_ || queue_.size() >= kBatch);
      lock.unlock();
      if (wake) ready_.notify_one();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> guard(lock_);
    finished_ = true;
    failure_ = failure;
  }
  ready_.notify_one();
}

}  // namespace extractor
