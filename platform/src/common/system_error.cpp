/*
 * An exception whose message is the path, a colon, then the system's text for the error.
 */
#include "platform/error.h"

namespace platform {

SystemError::SystemError(int err, std::string path)
    : std::runtime_error(path + ": " + SystemMessage(err)), err_(err), path_(std::move(path)) {}

}  // namespace platform
