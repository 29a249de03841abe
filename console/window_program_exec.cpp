#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/window_program.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace console {
namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Qt needs a display server unless another platform plugin was asked for.
bool HasDisplay(char** argv) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
  for (char** arg = argv + 1; *arg; ++arg) {
    const std::string_view a = *arg;
    if (a == "-platform" || a.starts_with("-platform=")) return true;
  }
  return false;
}

std::string BaseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::optional<int> StartWindowProgram(const WindowProgram& window, char** argv) {
  // The name the program was called by is shown as a person may read it.
  const std::string self = platform::DisplayText(BaseName(argv[0] ? argv[0] : window.package));
  if (!HasDisplay(argv)) {
    const std::string command = platform::DisplayText(argv[0] ? argv[0] : window.package);
    std::cerr << self << ": the window needs a display (DISPLAY or WAYLAND_DISPLAY is unset); "
              << "without one, start it as: xvfb-run -a " << command
              << " (or see the command line: " << command << " --help)\n";
    return 1;
  }
  // Never from the current folder, which anyone may have chosen: from the executable's folder
  // or, when the system does not tell it (no /proc), from where the build installs it.
  const std::string folder = platform::ExecutableFolder();
  std::vector<std::string> candidates;
  if (!folder.empty()) {
    candidates.push_back(folder + "/" WINDOW_FOLDER_FROM_BIN "/" + window.package + "/" +
                         window.name);
    candidates.push_back(folder + "/" + window.name);
  } else {
    candidates.push_back(std::string(WINDOW_FOLDER_INSTALLED "/") + window.package + "/" +
                         window.name);
  }
  for (const std::string& path : candidates) {
    if (!platform::IsProgram(path)) continue;
    const int error = platform::RunInstead(path, argv);
    std::cerr << self << ": cannot start " << path << ": " << platform::SystemMessage(error)
              << "\n";
    return 1;
  }
  if (folder.empty()) {
    std::cerr << self << ": the window program " << window.name
              << " cannot be found: the system does not tell where " << self
              << " is (is /proc mounted?), and " << candidates[0] << " is missing\n";
    return 1;
  }
  std::cerr << self << ": the window program " << window.name << " is missing (looked for "
            << candidates[0] << " and " << candidates[1] << ")\n";
  return 1;
}

}  // namespace console
