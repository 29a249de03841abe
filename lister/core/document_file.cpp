/*
 * Builds the tree document's path by joining the data folder and kDocumentName.
 */
#include "lister/core/document_file.h"

#include "platform/paths.h"

namespace lister {

std::string TreeDocumentPath(const std::string& dataFolder) {
  return platform::Join(dataFolder, kDocumentName);
}

}  // namespace lister
