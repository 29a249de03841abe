/*
 * Process and console helpers for Windows. Some are empty where the platform needs nothing. The
 * rest query descriptors through the C runtime or the console. RunInstead takes the place of exec
 * by starting a child from a rebuilt command line, waiting for it and exiting with its code.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/process.h"

namespace platform {

// Directory handles are not counted against a per-process limit on Windows.
void RaiseOpenFileLimit() {}

bool RunsAsSuperuser() { return false; }

void ReturnFreedMemory() {}

void UseBinaryStandardStreams() {
  // Binary mode keeps the C runtime from turning "\n" into "\r\n" on output.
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
  // This is the width of the visible window, not of the screen buffer; a descriptor without a
  // console gives 0.
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool IsProgram(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

// One argument as the C runtime splits a command line again: quoted, with the backslashes
// before a quote doubled.
void AppendQuoted(std::string& line, const std::string& arg) {
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled plus one more, which escapes the quote: a\"b becomes
    // a\\\"b. Other backslashes stay as they are.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // Trailing backslashes are doubled so the closing quote is not escaped.
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

int RunInstead(const std::string& path, char** argv) {
  std::string line;
  for (char** arg = argv; *arg; ++arg) {
    if (!line.empty()) line += ' ';
    AppendQuoted(line, *arg);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    // On failure the Windows error code is returned, not an exit status.
    return static_cast<int>(GetLastError());
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  // This process ends with the child's exit code; status stays 1 if the code cannot be read.
  ExitProcess(status);
}

}  // namespace platform
