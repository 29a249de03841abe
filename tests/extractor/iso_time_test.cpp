// The list's time column and the platform's ISO form are one text: the platform's code is what
// the list is to call, so the two must agree on every value until the list's copy goes.
#include <gtest/gtest.h>

#include <string>

#include "extractor/core/csv_list.h"
#include "platform/time_text.h"

namespace {

TEST(IsoTime, ThePlatformWritesWhatTheListWrites) {
  for (std::int64_t s = -62135596800; s < 253402300800; s += 86400 * 397 + 3607) {
    std::string list, shared;
    extractor::AppendIsoTime(list, s);
    platform::AppendIsoTime(shared, s);
    ASSERT_EQ(shared, list) << s;
  }
}

}  // namespace
