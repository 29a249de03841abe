#include "extractor/core/program_name.h"

namespace extractor {

std::string ProgramName(std::string_view executablePath) {
  const auto slash = executablePath.find_last_of("/\\");
  auto name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? std::string("Kestrin") : std::string(name);
}

}  // namespace extractor
