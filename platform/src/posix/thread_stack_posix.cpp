/*
 * Runs work on a new thread with the requested stack size and waits for it. Job carries the
 * callable in and any exception back out, so the caller sees the throw as if work had run inline.
 */
#include <pthread.h>

#include <exception>

#include "platform/error.h"
#include "platform/thread_stack.h"

namespace platform {
namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr error;
};

void* RunJob(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    (*job->work)();
  } catch (...) {
    // The exception is captured because one escaping a pthread start routine would terminate the
    // process.
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void RunWithStack(std::size_t stackBytes, const std::function<void()>& work) {
  Job job{&work, nullptr};
  pthread_attr_t attr;
  int err = pthread_attr_init(&attr);
  if (!err) err = pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread{};
  if (!err) err = pthread_create(&thread, &attr, RunJob, &job);
  pthread_attr_destroy(&attr);
  if (err) throw SystemError(err, "thread");
  // The join must come before job.error is read. job lives on this stack, so the thread must not
  // outlive it.
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace platform
