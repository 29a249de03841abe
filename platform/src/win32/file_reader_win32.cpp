/*
 * Opens a file for reading and refuses anything that is not a disk file or is a folder. It reports
 * the file's identity first, then passes its bytes to a callback in 64 KiB pieces until end of
 * file. ReadRegularFile gathers those pieces into one FileContents. Any failure throws SystemError
 * naming the path.
 */
#include <windows.h>

#include <memory>

#include "native_error.h"
#include "platform/error.h"
#include "platform/file_reader.h"

namespace platform {
namespace {

// Closes the handle on every exit, thrown errors included; it is built only after the open has
// been checked.
struct Handle {
  HANDLE handle;
  ~Handle() { CloseHandle(handle); }
};

}  // namespace

void ReadRegularFileInPieces(const std::string& path,
                             const std::function<void(const FileId&)>& opened,
                             const std::function<void(std::string_view)>& piece) {
  const HANDLE raw = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) throw SystemError(detail::LastError(), path);
  const Handle file{raw};
  BY_HANDLE_FILE_INFORMATION info{};
  // Pipes and devices, or a file whose attributes cannot be read, all give
  // ERROR_INVALID_PARAMETER.
  if (GetFileType(file.handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw SystemError(ERROR_INVALID_PARAMETER, path);
  }
  // The identity is the volume serial plus the 64-bit file index, high half shifted up 32 bits. It
  // is reported before any piece.
  opened({info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow});
  const auto block = std::make_unique<char[]>(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.handle, block.get(), 1 << 16, &got, nullptr)) {
      throw SystemError(detail::LastError(), path);
    }
    // A read of zero bytes marks end of file. Others may write meanwhile (FILE_SHARE_WRITE), so
    // the contents read may change as they are read.
    if (got == 0) return;
    piece(std::string_view(block.get(), got));
  }
}

FileContents ReadRegularFile(const std::string& path) {
  FileContents contents;
  ReadRegularFileInPieces(
      path, [&](const FileId& id) { contents.id = id; },
      [&](std::string_view bytes) { contents.bytes.append(bytes); });
  return contents;
}

}  // namespace platform
