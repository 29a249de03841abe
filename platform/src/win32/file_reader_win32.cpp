#include <windows.h>

#include "native_error.h"
#include "platform/error.h"
#include "platform/file_reader.h"

namespace platform {

FileContents ReadRegularFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw SystemError(detail::LastError(), path);
  FileContents contents;
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD err = 0;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
    err = ERROR_INVALID_PARAMETER;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    err = ERROR_INVALID_PARAMETER;
  } else {
    contents.id = {info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    char block[1 << 16];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
        err = static_cast<DWORD>(detail::LastError());
        break;
      }
      if (got == 0) break;
      contents.bytes.append(block, got);
    }
  }
  CloseHandle(file);
  if (err) throw SystemError(static_cast<int>(err), path);
  return contents;
}

}  // namespace platform
