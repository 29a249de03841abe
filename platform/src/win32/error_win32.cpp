/*
 * Translates injected errno faults into Windows error codes and turns Windows codes into text: a
 * short message for known run errors, or the system's own wording. A zero from the fault hook
 * stays zero, so it means no fault.
 */
#include <windows.h>

#include <cerrno>

#include "native_error.h"
#include "platform/error.h"

namespace platform {
namespace detail {
namespace {

// Each errno gets the nearest Windows code, so an injected fault looks like a real one; values not
// listed, zero among them, pass through unchanged.
int CodeOfErrno(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EIO: return ERROR_IO_DEVICE;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return err;
  }
}

}  // namespace

int InjectedCode(Op op, std::string_view path) { return CodeOfErrno(InjectedFault(op, path)); }

int LastError() { return static_cast<int>(GetLastError()); }

}  // namespace detail

// Codes on this platform are already Windows codes, so no mapping is needed.
int WindowsCode(int err) { return err; }

std::string RunErrorText(int err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND: return "File not found";
    case ERROR_PATH_NOT_FOUND: return "Invalid filename";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
    case ERROR_ACCESS_DENIED: return "File access denied";
    // Any other code shows its number, since no wording is kept for it.
    default: return "I/O error " + std::to_string(err);
  }
}

bool IsShortOfHandles(int err) {
  return err == ERROR_TOO_MANY_OPEN_FILES || err == ERROR_NO_SYSTEM_RESOURCES;
}

std::string SystemMessage(int err) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the pointer
  // argument, hence `&text` cast to `char*`. `n` counts characters without the terminator, and the
  // buffer must go back through LocalFree.
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n > 0 && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  // The system ends its sentences with CR LF; none of these bytes is ever a trail byte.
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                              message.back() == ' ' || message.back() == '\t')) {
    message.pop_back();
  }
  // Failure, or text that was only whitespace, falls back to a message carrying the number.
  return message.empty() ? "System error " + std::to_string(err) : message;
}

}  // namespace platform
