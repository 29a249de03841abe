#include "extractor/core/read_ahead.h"

#include <system_error>
#include <utility>

namespace extractor {
namespace {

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
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReadAhead::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || waiting_ < budget_; });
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
    {
      const std::lock_guard lock(mutex_);
      if (more) {
        waiting_ += Weight(*listing);
        ready_.push_back(std::move(listing));
      } else {
        failure_ = failure;
        finished_ = true;
      }
    }
    changed_.notify_all();
    if (!more) return;
  }
}

std::shared_ptr<const Listing> ReadAhead::Next() {
  if (!thread_.joinable()) return source_->Next();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
  if (ready_.empty()) {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return nullptr;
  }
  auto listing = std::move(ready_.front());
  ready_.pop_front();
  waiting_ -= Weight(*listing);
  lock.unlock();
  changed_.notify_all();
  return listing;
}

bool ReadAheadPays() { return std::thread::hardware_concurrency() > 1; }

}  // namespace extractor
