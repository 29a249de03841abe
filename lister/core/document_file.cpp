#include "lister/core/document_file.h"

#include "lister/core/caption.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace lister {

std::string TreeDocumentPath() {
  try {
    return platform::Join(platform::DataFolder(kProgramName), kDocumentName);
  } catch (const platform::SystemError& e) {
    return platform::Join(e.path(), kDocumentName);
  }
}

}  // namespace lister
