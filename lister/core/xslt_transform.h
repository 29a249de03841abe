#pragma once
// Applies the stylesheet that a tree document names (libxslt, XSLT 1.0), locked down so that a
// stylesheet can neither reach the network nor touch files beyond the two it is given.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lister {

/// Why no page could be made from a tree document; what() is one short line.
class TransformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Receives the page in pieces, in order.
using PageSink = std::function<void(std::string_view bytes)>;

/// Reads the tree document at `xmlPath`, takes the first xml-stylesheet processing instruction
/// of an XSL type, loads the stylesheet its href names (relative to the document's folder; a
/// local file only), applies it and hands the serialised result, in the stylesheet's output
/// method and encoding, to `sink`.
///
/// Locked down: no network access, no DTD or external entity loaded, no file written or folder
/// created by the stylesheet (xsl:document and extension writers fail), and no file read but
/// the document and the stylesheet (xsl:import, xsl:include and document() of others fail).
/// Throws TransformError when the document or the stylesheet cannot be read or parsed, the
/// document names no stylesheet, or the transformation reports an error; `sink` has then
/// received nothing. An exception thrown by `sink` ends the output and propagates.
/// Safe to call from several threads: transformations run one at a time.
void TransformTreeDocument(const std::string& xmlPath, const PageSink& sink);

/// The same, returning the whole page.
std::string TransformTreeDocument(const std::string& xmlPath);

}  // namespace lister
