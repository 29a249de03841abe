#pragma once
// The banner panel's built-in notice, shown when the maker's page cannot be.
#include <string>

namespace lister {

/// The notice's markup: a hidden input whose value is the marker word, a space, the maker's
/// name "Quorva", a space, a link to the home page whose text is the address, a line break, and
/// the line of four product names. Values are HTML-escaped. Because the notice carries the
/// marker word, a banner that checks for the word keeps it once shown.
std::string BannerNoticeHtml();

/// The blank page the notice is put into: a plain page of its own look (black text on white,
/// links blue and underlined), so the notice never wears the grey of an engine's error page.
std::string BannerNoticePage();

}  // namespace lister
