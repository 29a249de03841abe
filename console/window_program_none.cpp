/*
 * Always returns nothing, so main goes on to run the command line.
 */
#include "console/window_program.h"

namespace console {

std::optional<int> StartWindowProgram(const WindowProgram&, char**) { return std::nullopt; }

}  // namespace console
