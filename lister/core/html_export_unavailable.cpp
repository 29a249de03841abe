// ExportHtml in a build without libxslt (the Windows cross build): the page cannot be made.
#include "lister/core/html_export.h"
#include "lister/core/xslt_transform.h"

namespace lister {

void ExportHtml(const std::string&, const std::string&) {
  throw TransformError("HTML export is not part of this build (it needs libxslt)");
}

}  // namespace lister
