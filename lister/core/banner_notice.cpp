/*
 * Builds the banner panel's notice as an HTML fragment, passing each inserted value through the
 * attribute escaper, and the bare styled page the fragment is placed into; the two functions share
 * no state.
 */
#include "lister/core/banner_notice.h"

#include <string_view>

#include "lister/core/build_settings.h"
#include "lister/core/tree_document.h"

namespace lister {
namespace {

// The tree document's attribute escaper serves here for attribute values and element text alike.
std::string Escaped(std::string_view text) {
  std::string out;
  AppendAttribute(out, text);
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
