/*
 * Builds a drive-tree item's text: the label, shortened to kLabelColumns, then the mount point in
 * parentheses.
 */
#include "extractor/core/drive_text.h"

#include "platform/text.h"

namespace extractor {

std::string DriveText(std::string_view label, std::string_view drive) {
  std::string text = platform::ShortDisplayText(label, kLabelColumns);
  text.append("(").append(drive).append(")");
  return text;
}

}  // namespace extractor
