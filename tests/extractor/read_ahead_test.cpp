// Reading ahead keeps the order, carries failures to their place and stops when told.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "extractor/core/read_ahead.h"

namespace {

using extractor::Listing;
using extractor::ReadAhead;

// Folders numbered in their `error` field; it fails at `failAt`, ends at `count` (never when
// negative).
class Numbered : public extractor::ListingSource {
 public:
  Numbered(int count, int failAt = -1) : count_(count), failAt_(failAt) {}
  std::shared_ptr<const Listing> Next() override {
    if (next_ == failAt_) throw std::runtime_error("failed");
    if (next_ == count_) return nullptr;
    auto listing = std::make_shared<Listing>();
    listing->entries.resize(static_cast<std::size_t>(next_ % 3));
    listing->error = next_++;
    return listing;
  }

 private:
  int count_, failAt_, next_ = 0;
};

TEST(ReadAhead, HandsOutEveryFolderInTheSourcesOrder) {
  for (const std::size_t budget : {std::size_t{1}, std::size_t{5}, ReadAhead::kBudget}) {
    ReadAhead ahead(std::make_unique<Numbered>(200), budget);
    for (int i = 0; i < 200; ++i) {
      const auto listing = ahead.Next();
      ASSERT_TRUE(listing);
      EXPECT_EQ(listing->error, i);
    }
    EXPECT_FALSE(ahead.Next());
    EXPECT_FALSE(ahead.Next());
  }
}

TEST(ReadAhead, FailureOfTheSourceComesAfterTheFoldersBeforeIt) {
  ReadAhead ahead(std::make_unique<Numbered>(100, 7), 2);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ahead.Next()->error, i);
  EXPECT_THROW(ahead.Next(), std::runtime_error);
}

TEST(ReadAhead, StopsWhenDroppedHalfWay) {
  auto ahead = std::make_unique<ReadAhead>(std::make_unique<Numbered>(-1), 4);
  EXPECT_EQ(ahead->Next()->error, 0);
  ahead.reset();  // a source without end: only the stop can end the thread
}

}  // namespace
