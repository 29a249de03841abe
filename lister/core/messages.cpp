#include "lister/core/messages.h"

#include "platform/error.h"
#include "platform/text.h"

namespace lister {

std::string CannotCreateFileMessage(const std::string& path, int err) {
  return "Cannot create file \"" + platform::DisplayText(path) + "\". " +
         platform::SystemMessage(err);
}

}  // namespace lister
