#pragma once
// Writing bytes as %XX, for the document's file links and the page's hrefs.
#include <cstring>
#include <string>
#include <string_view>

namespace lister {

/// Appends `byte` as '%' and two upper-case hex digits.
inline void AppendPercentEncoded(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

/// Appends `bytes` with each byte but letters, digits, "-_.!~*'()" and those of `kept` written
/// as %XX; NUL always is. With kHrefKept this is how libxml2's HTML serialiser writes an href.
inline void AppendUriEncoded(std::string& out, std::string_view bytes, const char* kept) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') ||
                       (byte != 0 && (std::strchr("-_.!~*'()", byte) || std::strchr(kept, byte)));
    plain ? void(out += c) : AppendPercentEncoded(out, byte);
  }
}

/// The bytes an href keeps besides the unreserved ones.
inline constexpr const char* kHrefKept = "@/:=?;#%&,+<>";

}  // namespace lister
