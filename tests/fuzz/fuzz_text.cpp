// Display width, display text, masks and listing order on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/folder.h"
#include "platform/text.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto shown = platform::DisplayText(bytes);
  // The shown form is what a line can hold, takes the same columns, and is a fixed point.
  Check(platform::IsDisplayable(shown));
  Check(platform::DisplayWidth(shown) == platform::DisplayWidth(bytes));
  Check(platform::DisplayText(shown) == shown);
  Check(shown.find('\n') == std::string::npos && shown.find('\r') == std::string::npos);

  // Split the input in two: a mask and a name, and two names to order.
  const auto cut = size ? data[0] % (size + 1) : 0;
  const auto a = bytes.substr(0, cut), b = bytes.substr(cut);
  Check(!(platform::ListingLess(a, b) && platform::ListingLess(b, a)));
  Check(platform::ListingLess(a, b) || platform::ListingLess(b, a) || a == b);
  Check(!platform::ListingLess(a, a));
  if (!b.empty() && b.find('/') == std::string_view::npos) Check(platform::MatchesMask("*", b));
  (void)platform::MatchesMask(a, b);
  return 0;
}
