#include "extractor/core/drive_text.h"

namespace extractor {

std::string DriveText(std::string_view label, std::string_view drive) {
  std::string text;
  text.reserve(label.size() + drive.size() + 2);
  text.append(label).append("(").append(drive).append(")");
  return text;
}

}  // namespace extractor
