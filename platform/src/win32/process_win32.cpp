#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/process.h"

namespace platform {

// Directory handles are not counted against a per-process limit on Windows.
void RaiseOpenFileLimit() {}

bool RunsAsSuperuser() { return false; }

void ReturnFreedMemory() {}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

bool SameStream(int a, int b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  const auto ha = reinterpret_cast<HANDLE>(_get_osfhandle(a));
  const auto hb = reinterpret_cast<HANDLE>(_get_osfhandle(b));
  if (GetFileInformationByHandle(ha, &first) && GetFileInformationByHandle(hb, &second)) {
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  }
  // A process has one console: two descriptors on a console are on the same one.
  return _isatty(a) != 0 && _isatty(b) != 0;
}

int TerminalColumns(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace platform
