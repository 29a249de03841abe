#pragma once
// A child process that may not be trusted to end: it is killed when its time is up or on a
// cancel, what it may take is capped, it dies with this process, and what it writes comes back
// here through a pipe, in order.
//
// Two ways to start one. A program with arguments runs on every system (POSIX: fork and exec
// under an address-space limit; Windows: CreateProcess in a job object that caps the process's
// memory and is killed with its last handle). A function of this process runs in a child only
// where a process can be forked (POSIX): Windows cannot copy a running process, so there a
// caller runs its own program instead.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// What a child may take; zero (or null) means no limit.
struct ChildLimits {
  std::size_t memoryBytes = 0;
  std::chrono::milliseconds time{0};
  /// Set from any thread to kill the child; looked at every few tens of milliseconds.
  const std::atomic<bool>* cancel = nullptr;
};

/// How a child ended.
enum class ChildEnd {
  Exited,      // it ended by itself; `status` is its exit status
  Killed,      // something else killed it (POSIX: a signal, named in `detail`)
  OverMemory,  // it reached its memory cap
  OverTime,    // killed when its time was up
  Cancelled,   // killed on a cancel
};

struct ChildResult {
  ChildEnd end = ChildEnd::Exited;
  int status = 0;
  std::string detail;
};

/// Receives what the child writes, in pieces, in order. What it throws kills the child and
/// propagates.
using ChildOutput = std::function<void(std::string_view bytes)>;

/// Runs program `path` with `args` (not including the program itself) in a child whose standard
/// output goes to `output`; its standard input and error are this process's. Waits for it to
/// end or be killed, and returns how. The memory cap is the child's address space on POSIX
/// (where the system does not say that a program failed for it: it sees its allocations fail
/// and ends as it will, usually Exited with a failure or Killed), and the memory the process
/// commits on Windows (OverMemory). Throws SystemError when it cannot be started.
ChildResult RunProgramInChild(const std::string& path, const std::vector<std::string>& args,
                              const ChildOutput& output, const ChildLimits& limits);

#ifndef _WIN32
/// Runs `work` in a forked child of this process (POSIX only). In the child, `work` writes
/// through the function it is given (a failed write ends the child: there is no one left to
/// tell); returning ends the child with status 0, an exception with status 1. The memory cap
/// counts what is allocated through ChildMalloc and its kin (the child shares this process's
/// address space at the fork, so the system's limits would count what it never allocated); the
/// child that goes over it ends as OverMemory. The child runs nothing but `work`: the caller
/// holds every lock `work` needs, since the child has no other thread.
ChildResult RunFunctionInChild(const std::function<void(const ChildOutput& write)>& work,
                               const ChildOutput& output, const ChildLimits& limits);

/// An allocator, in the shape of C's, for the memory a child of RunFunctionInChild counts
/// against its cap; outside such a child it counts nothing. Blocks allocated before the child
/// began may be freed through it.
void* ChildMalloc(std::size_t size);
void* ChildRealloc(void* block, std::size_t size);
void ChildFree(void* block);
char* ChildStrdup(const char* text);
#endif

}  // namespace platform
