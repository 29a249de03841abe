#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "native_error.h"
#include "platform/error.h"
#include "platform/limited_child.h"

namespace platform {
namespace {

constexpr DWORD kPollMs = 40;

struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE handle = nullptr) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Close() {
    if (h) CloseHandle(h);
    h = nullptr;
  }
};

[[noreturn]] void Fail(const std::string& what) { throw SystemError(detail::LastError(), what); }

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
      out.append(backslashes + 1, '\\');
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

// The job holds the child: its memory cap, and its end when the last handle to the job closes
// (this process's, when it ends however it ends). Its port says when the cap was reached.
void LimitJob(HANDLE job, HANDLE port, std::size_t memoryBytes) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (memoryBytes) {
    info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = memoryBytes;
  }
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    Fail("job");
  }
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{};
  link.CompletionKey = job;
  link.CompletionPort = port;
  if (!SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link,
                               sizeof link)) {
    Fail("job");
  }
}

bool ReachedMemoryCap(HANDLE port) {
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED overlapped = nullptr;
  bool reached = false;
  while (GetQueuedCompletionStatus(port, &message, &key, &overlapped, 0)) {
    if (message == JOB_OBJECT_MSG_PROCESS_MEMORY_LIMIT) reached = true;
  }
  return reached;
}

// Stops everything in the job and waits until the child is gone.
void KillJob(HANDLE job, HANDLE process) {
  TerminateJobObject(job, 1);
  WaitForSingleObject(process, INFINITE);
}

}  // namespace

ChildResult RunProgramInChild(const std::string& path, const std::vector<std::string>& args,
                              const ChildOutput& output, const ChildLimits& limits) {
  Handle job(CreateJobObjectA(nullptr, nullptr));
  if (!job.h) Fail("job");
  Handle port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!port.h) Fail("job");
  LimitJob(job.h, port.h, limits.memoryBytes);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) Fail("pipe");
  Handle in(readEnd), out(writeEnd);
  SetHandleInformation(in.h, HANDLE_FLAG_INHERIT, 0);

  std::string line = Quote(path);
  for (const std::string& arg : args) line += " " + Quote(arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out.h;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  // Started suspended, so it runs nothing before it is in the job.
  if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &info)) {
    Fail(path);
  }
  Handle process(info.hProcess), thread(info.hThread);
  if (!AssignProcessToJobObject(job.h, process.h)) {
    const int error = detail::LastError();
    TerminateProcess(process.h, 1);
    WaitForSingleObject(process.h, INFINITE);
    throw SystemError(error, path);
  }
  ResumeThread(thread.h);
  out.Close();  // the child's end is the child's alone now

  const auto start = std::chrono::steady_clock::now();
  char block[1 << 16];
  for (;;) {
    if (limits.cancel && limits.cancel->load()) {
      KillJob(job.h, process.h);
      return {ChildEnd::Cancelled, 0, {}};
    }
    if (limits.time.count() && std::chrono::steady_clock::now() - start > limits.time) {
      KillJob(job.h, process.h);
      return {ChildEnd::OverTime, 0, {}};
    }
    DWORD ready = 0;
    if (!PeekNamedPipe(in.h, nullptr, 0, nullptr, &ready, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // the child closed its end
      Fail("pipe");
    }
    if (ready == 0) {
      WaitForSingleObject(process.h, kPollMs);
      continue;
    }
    DWORD got = 0;
    const DWORD want = std::min<DWORD>(ready, sizeof block);
    if (!ReadFile(in.h, block, want, &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;
      Fail("pipe");
    }
    output(std::string_view(block, got));
  }
  WaitForSingleObject(process.h, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.h, &code);
  if (limits.memoryBytes && ReachedMemoryCap(port.h)) return {ChildEnd::OverMemory, 0, {}};
  return {ChildEnd::Exited, static_cast<int>(code), {}};
}

}  // namespace platform
