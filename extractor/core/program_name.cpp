/*
 * Derives the program's name from the executable path. Either slash counts as a separator, one
 * extension is dropped, and the delivered name is the fallback when nothing is left; the caption
 * compares names byte by byte, ignoring case.
 */
#include "extractor/core/program_name.h"

#include <algorithm>
#include <cctype>

namespace extractor {
namespace {

constexpr std::string_view kDeliveredName = "Kestrin";

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string ProgramName(std::string_view executablePath) {
  const auto slash = executablePath.find_last_of("/\\");
  auto name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
  const auto dot = name.rfind('.');
  // The dot > 0 test keeps a name that starts with a dot whole: ".app" stays ".app", while
  // "tool.exe" becomes "tool".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? std::string(kDeliveredName) : std::string(name);
}

std::string MessageCaption(std::string_view executablePath) {
  const std::string name = ProgramName(executablePath);
  return SameLetters(name, kDeliveredName) ? std::string(kDeliveredName) : name;
}

}  // namespace extractor
