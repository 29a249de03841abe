/*
 * Appends the platform's local time to the minute for `seconds`, wrapped in brackets.
 */
#include "lister/core/entry_time.h"

#include "platform/time_text.h"

namespace lister {

void AppendEntryTime(std::string& line, std::int64_t seconds) {
  line += '[';
  platform::AppendLocalMinute(line, seconds);
  line += ']';
}

}  // namespace lister
