/*
 * Builds the "Cannot create file" message. The errno overload first turns the error into the
 * system's sentence, and both path and reason pass through DisplayText.
 */
#include "lister/core/messages.h"

#include "platform/error.h"
#include "platform/text.h"

namespace lister {

std::string CannotCreateFileMessage(const std::string& path, int err) {
  return CannotCreateFileMessage(path, platform::SystemMessage(err));
}

std::string CannotCreateFileMessage(const std::string& path, const std::string& reason) {
  return "Cannot create file \"" + platform::DisplayText(path) + "\". " +
         platform::DisplayText(reason);
}

}  // namespace lister
