#pragma once
// The stylesheet that renders tree.xml, as the program carries it, and its copy on disk.
#include <string>
#include <string_view>

namespace platform {
class PinnedFolder;
}

namespace lister {

/// File name of the stylesheet; tree.xml names it in its xml-stylesheet instruction.
inline constexpr const char* kStylesheetName = "tree.xsl";

/// The carried stylesheet: the bytes of lister/page/tree.xsl, UTF-8 with CR LF line ends,
/// embedded at build time so the program needs no file beside it.
std::string_view CarriedStylesheet();

/// Makes sure `folder`/tree.xsl exists. When it is missing, writes the carried stylesheet into
/// it byte for byte and returns true; when anything of that name exists (an edited copy, even a
/// folder or a link), leaves it untouched and returns false. Throws platform::SystemError with
/// the file's path and errno when it cannot be written; a failed write leaves no partial file.
bool EnsureStylesheet(const std::string& folder);
/// The same in the held folder `folder`, by its descriptor.
bool EnsureStylesheet(const platform::PinnedFolder& folder);

}  // namespace lister
