/*
 * Translates POSIX errno values into the program's shared error vocabulary: a Windows-style
 * numeric code, a short message for users, whether the process is short of descriptors, and the
 * system's own text.
 */
#include "platform/error.h"

#include <cerrno>
#include <cstring>

namespace platform {

int WindowsCode(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    // Any errno outside these four groups passes through unchanged as the code.
    default: return err;
  }
}

std::string RunErrorText(int err) {
  switch (err) {
    case ENOENT: return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM: return "File access denied";
    // For example, err 28 gives "I/O error 28".
    default: return "I/O error " + std::to_string(err);
  }
}

bool IsShortOfHandles(int err) { return err == EMFILE || err == ENFILE; }

std::string SystemMessage(int err) { return std::strerror(err); }

}  // namespace platform
