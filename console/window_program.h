#pragma once
// The window of a program whose command line runs here without Qt.
#include <optional>

namespace console {

struct WindowProgram {
  const char* package;  // the installed window's folder below libexec: "ramivue"
  const char* name;     // its file name: "ramivue-window"
};

/// Replaces this process with the window program, passing `argv` on as it is (argv[0]
/// included, so the window is named as the user called it). The window is looked for in the
/// installed layout first (bin/../libexec/PACKAGE/NAME from this executable's folder), then
/// beside this executable, as in the build tree. Without a display (neither DISPLAY nor
/// WAYLAND_DISPLAY, and no Qt platform chosen by QT_QPA_PLATFORM or -platform) it says in
/// one line what to do instead. Returns the exit status when the window cannot be started, or
/// nothing where this build has no window program (the cross build for Windows, builds
/// without the GUI), so that the command line gets the arguments.
std::optional<int> StartWindowProgram(const WindowProgram& window, char** argv);

}  // namespace console
