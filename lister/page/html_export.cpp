#include "lister/page/html_export.h"

#include <optional>

#include "lister/page/xslt_transform.h"
#include "platform/file_writer.h"

namespace lister {

void ExportHtml(const std::string& xmlPath, const std::string& htmlPath) {
  // Output only starts once the stylesheet has run, so a failing one leaves no file; pieces go
  // straight to the disk, so a large page is never held whole in memory.
  std::optional<platform::FileWriter> writer;
  TransformTreeDocument(
      xmlPath,
      [&](std::string_view bytes) {
        if (!writer) writer.emplace(htmlPath);
        writer->Write(bytes);
      },
      TransformEngine::HeldRows);
  if (!writer) writer.emplace(htmlPath);
  writer->Commit();
}

}  // namespace lister
