/*
 * A background thread pulls listings from the source into ready_ and adds each folder's entry
 * count plus one to waiting_; Next() pops them and subtracts the same weight. The thread sleeps
 * once waiting_ reaches the budget and resumes at half of it. A reader that finds ready_ empty
 * sleeps until a batch has gathered, half the budget is used, or the walk has ended. Every shared
 * field is guarded by mutex_; the end, or the source's exception, is recorded in finished_ and
 * failure_, and Next() reports it after the queued folders.
 */
#include "extractor/core/read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace extractor {
namespace {

// The extra one makes empty folders count, so a tree of empty folders still fills the budget.
std::size_t Weight(const Listing& listing) { return listing.entries.size() + 1; }

}  // namespace

ReadAhead::ReadAhead(std::unique_ptr<ListingSource> source, std::size_t budget)
    : source_(std::move(source)), budget_(budget) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to spare: Next() reads each folder itself.
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  writable_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool ReadAhead::ReaderMayGo() const {
  if (finished_) return true;
  return !ready_.empty() &&
         (ready_.size() >= kBatch || waiting_ >= std::max<std::size_t>(budget_ / 2, 1));
}

void ReadAhead::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (waiting_ >= budget_) {
        writerWaits_ = true;
        // Until half the budget is free again, so the thread runs in long stretches.
        writable_.wait(lock, [this] { return stopping_ || waiting_ <= budget_ / 2; });
        writerWaits_ = false;
      }
      if (stopping_) return;
    }
    std::shared_ptr<const Listing> listing;
    std::exception_ptr failure;
    try {
      listing = source_->Next();
    } catch (...) {
      failure = std::current_exception();
    }
    const bool more = listing != nullptr;
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      if (more) {
        waiting_ += Weight(*listing);
        ready_.push_back(std::move(listing));
      } else {
        failure_ = failure;
        finished_ = true;
      }
      wake = readerWaits_ && ReaderMayGo();
    }
    if (wake) readable_.notify_one();
    if (!more) return;
  }
}

std::shared_ptr<const Listing> ReadAhead::Next() {
  // Without a thread the source is called directly, so its exceptions reach the caller at once.
  if (!thread_.joinable()) return source_->Next();
  std::unique_lock lock(mutex_);
  if (ready_.empty()) {
    readerWaits_ = true;
    readable_.wait(lock, [this] { return ReaderMayGo(); });
    readerWaits_ = false;
  }
  if (ready_.empty()) {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return nullptr;
  }
  auto listing = std::move(ready_.front());
  ready_.pop_front();
  waiting_ -= Weight(*listing);
  const bool wake = writerWaits_ && waiting_ <= budget_ / 2;
  lock.unlock();
  if (wake) writable_.notify_one();
  return listing;
}

bool ReadAheadPays() { return std::thread::hardware_concurrency() > 1; }

}  // namespace extractor
