#include "tests/windows/process.h"

#include <windows.h>

#include <string>

#include "tests/support/temp_tree.h"

namespace testing_support {
namespace {

// Quotes `arg` for the C runtime's command-line parser: backslashes count only where they are
// characters of their own, since in code page 936 a trail byte may have the value 0x5C.
std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char* p = arg.c_str(); *p;) {
    const char* next = CharNextA(p);
    if (next - p == 1 && *p == '\\') {
      ++backslashes;
    } else if (next - p == 1 && *p == '"') {
      out.append(backslashes * 2 + 1, '\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    out.append(p, static_cast<std::size_t>(next - p));
    p = next;
  }
  out.append(backslashes, '\\');  // so the closing quote stays a quote
  out += '"';
  return out;
}

HANDLE InheritableFile(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TempTree streams;
  const std::string outPath = streams.path("out"), errPath = streams.path("err");
  HANDLE out = InheritableFile(outPath);
  HANDLE err = InheritableFile(errPath);
  std::string commandLine = Quote(program);
  for (const auto& arg : args) commandLine += " " + Quote(arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  ProcessResult result;
  // Wine has been seen, once in hundreds of runs, to fail a start that works when asked again;
  // the program did not run then, so asking again changes nothing it is tested for.
  bool started = false;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &startup, &info) != 0;
    if (!started) startError = GetLastError();
  }
  if (started) {
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  if (!started)
    result.err += "could not start " + program + ": error " + std::to_string(startError);
  return result;
}

std::string ConsoleProgram(const std::string& name) {
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string path = module;
  path.resize(path.rfind('\\') + 1);  // the build folder's path holds no double-byte characters
  for (const char c : std::string(CONSOLE_FOLDER_FROM_TESTS)) path += c == '/' ? '\\' : c;
  return path + "\\" + name;
}

}  // namespace testing_support
