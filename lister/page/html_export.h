#pragma once
// The rendered tree as a file of its own.
#include <string>

namespace lister {

/// Writes the page that the stylesheet named by the tree document at `xmlPath` makes of it to
/// `htmlPath`, replacing any earlier file only once the whole page is written. The carried
/// stylesheet puts its script and style inline and links files by absolute file URLs, so the
/// page needs nothing beside it and works from any folder. Throws TransformError when no page
/// can be made (nothing is written then) and platform::SystemError, naming `htmlPath`, when
/// the file cannot be created or written (an earlier file stays whole).
void ExportHtml(const std::string& xmlPath, const std::string& htmlPath);

}  // namespace lister
