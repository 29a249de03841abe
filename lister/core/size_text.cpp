/*
 * Formats a byte count as a size text, rounding to whole units of 1024 above 1024 bytes.
 */
#include "lister/core/size_text.h"

namespace lister {

std::string FormatSize(std::uint64_t bytes) {
  if (bytes <= 1024) return std::to_string(bytes) + "b";
  std::uint64_t kib = bytes / 1024;
  const std::uint64_t rest = bytes % 1024;
  // Ties go to even: a rest of exactly 512 rounds up only over an odd count.
  if (rest > 512 || (rest == 512 && kib % 2 == 1)) ++kib;
  return std::to_string(kib) + "k";
}

}  // namespace lister
