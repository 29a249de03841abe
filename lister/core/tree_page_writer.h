#pragma once
// The carried stylesheet's transformation done directly: tree documents stream through it in
// one pass with memory in proportion to their depth, and the page comes out byte for byte as
// libxslt's HTML output of the carried stylesheet would.
#include <string>
#include <string_view>

#include "lister/core/xslt_transform.h"

namespace lister {

/// Renders the tree document `bytes` (address `url`, for messages) as the carried stylesheet
/// does, handing the page to `sink` in pieces. `head` and `tail` are the page around the body's
/// content (everything up to and including "<body>", and from "</body>" on). Throws
/// TransformError when the document is malformed or holds a document type declaration; the sink
/// may then have received part of the page.
void WriteTreePage(std::string_view bytes, const std::string& url, std::string_view head,
                   std::string_view tail, const PageSink& sink);

}  // namespace lister
