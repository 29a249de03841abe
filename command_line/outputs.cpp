/*
 * Decides whether a named output lands on standard output and finds the first pair of outputs that
 * collide. Pairs are checked in table order, and outputs not asked for are skipped.
 */
#include "command_line/outputs.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace command_line {

bool WritesToStandardOutput(const std::string& path, int outFd) {
  // "-" or any path naming the same stream as outFd.
  return path == kStandardOutput || platform::NamesStream(path, outFd);
}

std::string OutputClash(std::span<const NamedOutput> outputs, int outFd) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      const auto &a = outputs[i].path, &b = outputs[j].path;
      if (!a || !b) continue;
      const std::string pair =
          std::string(outputs[i].label) + " and " + std::string(outputs[j].label);
      if (WritesToStandardOutput(*a, outFd) && WritesToStandardOutput(*b, outFd)) {
        return pair + " both write to standard output";
      }
      // "-" is left out of the file comparison; two uses of it were already caught as standard
      // output above.
      if (*a != kStandardOutput && *b != kStandardOutput && platform::SameFile(*a, *b)) {
        return pair + " name the same file: " + platform::DisplayText(*b);
      }
    }
  }
  return "";
}

}  // namespace command_line
