/*
 * Runs work on a new thread with a chosen stack reservation and waits for it to end, so the caller
 * sees it as a direct call.
 */
#include <windows.h>

#include <exception>

#include "native_error.h"
#include "platform/error.h"
#include "platform/thread_stack.h"

namespace platform {
namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr error;
};

DWORD WINAPI RunJob(LPVOID data) {
  auto* job = static_cast<Job*>(data);
  try {
    (*job->work)();
  } catch (...) {
    // The exception cannot cross threads, so it is kept here and rethrown on the caller's thread.
    job->error = std::current_exception();
  }
  return 0;
}

}  // namespace

void RunWithStack(std::size_t stackBytes, const std::function<void()>& work) {
  Job job{&work, nullptr};
  const HANDLE thread =
      CreateThread(nullptr, stackBytes, RunJob, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) throw SystemError(detail::LastError(), "thread");
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace platform
