#pragma once
// libxslt's whole path from a document and a stylesheet to a page, with the template recursion
// limit and the stack sized to the document's depth.
#include <cstddef>
#include <string>

#include "lister/page/xslt_sandbox.h"
#include "lister/page/xslt_transform.h"
#include "platform/file_reader.h"

namespace lister {

/// Applies `stylesheet` (read from `stylePath`) to `document` (read from `docPath`) and hands
/// the serialised page to `sink`. With `maxLevels`, a document that nests folders deeper is
/// refused. Throws TransformError with the libraries' messages.
void TransformWithLibxslt(XsltSandbox& sandbox, const std::string& document,
                          const std::string& docPath, const platform::FileContents& stylesheet,
                          const std::string& stylePath, const PageSink& sink,
                          std::size_t maxLevels);

/// The page libxslt makes of `stylesheet` for a document with no folders, cut around its empty
/// body: what comes before the body's content, and what comes after.
struct PageFrame {
  std::string head, tail;
};
PageFrame CarriedFrame(XsltSandbox& sandbox, const platform::FileContents& stylesheet,
                       const std::string& stylePath);

}  // namespace lister
