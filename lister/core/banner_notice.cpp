#include "lister/core/banner_notice.h"

#include <string_view>

#include "lister/core/build_settings.h"

namespace lister {
namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string BannerNoticeHtml() {
  const std::string home = Escaped(kHomePageUrl);
  return "<input type=\"hidden\" value=\"" + Escaped(kBannerMarker) + "\"> Quorva <a href=\"" +
         home + "\">" + home + "</a><br>" + Escaped(kBannerProducts);
}

std::string BannerNoticePage() {
  return "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title></title><style>"
         "body { margin: 4px; font: 9pt sans-serif; color: black; background-color: white }\n"
         "a { color: #0000EE; text-decoration: underline; cursor: pointer }\n"
         "</style></head><body></body></html>";
}

}  // namespace lister
