#pragma once
// Message texts shared by the window and the command line.
#include <string>

namespace lister {

/// "Cannot create file \"PATH\". REASON" with the system's sentence for errno `err`.
std::string CannotCreateFileMessage(const std::string& path, int err);

/// "Cannot create file \"PATH\". REASON" with a reason of its own.
std::string CannotCreateFileMessage(const std::string& path, const std::string& reason);

}  // namespace lister
