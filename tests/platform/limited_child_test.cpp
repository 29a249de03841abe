#include "platform/limited_child.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>
#endif

namespace {

using platform::ChildEnd;
using platform::ChildLimits;
using platform::ChildResult;
using namespace std::chrono_literals;

// Generous: these limits are the cases' own, not the machine's speed.
constexpr auto kLong = std::chrono::minutes(5);

// The probe program: beside this one on Windows (where a Unix path of the build means nothing to
// Wine), named by the build elsewhere.
std::string Probe() {
#ifdef _WIN32
  char self[MAX_PATH];
  const DWORD size = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, size);
  return path.substr(0, path.find_last_of('\\') + 1) + "limited_child_probe.exe";
#else
  return LIMITED_CHILD_PROBE_BINARY;
#endif
}

struct ProbeRun {
  ChildResult result;
  std::string output;
};

// Runs the probe with `args`; the cancel is set once the probe has said it is running.
ProbeRun RunProbe(const std::vector<std::string>& args, ChildLimits limits, bool cancelWhenReady) {
  std::atomic<bool> cancel{false};
  if (cancelWhenReady) limits.cancel = &cancel;
  ProbeRun run;
  run.result = platform::RunProgramInChild(
      Probe(), args,
      [&](std::string_view bytes) {
        run.output += bytes;
        if (run.output == "ready") cancel = true;
      },
      limits);
  return run;
}

struct ProgramCase {
  const char* name;
  std::vector<std::string> args;
  ChildLimits limits;
  bool cancel;
  ChildEnd end;
  int status;
  std::string output;
};

class LimitedProgram : public testing::TestWithParam<ProgramCase> {};

// A program's output comes back whole; a limit or a cancel ends it, and says which.
TEST_P(LimitedProgram, EndsAsItsLimitsSay) {
  const ProgramCase& c = GetParam();
  const ProbeRun run = RunProbe(c.args, c.limits, c.cancel);
  EXPECT_EQ(run.result.end, c.end) << run.result.detail;
  EXPECT_EQ(run.result.status, c.status);
  EXPECT_EQ(run.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    LimitedChild, LimitedProgram,
    testing::Values(
        ProgramCase{"Output",
                    {"print", "one two", "\"three\\"},
                    {0, kLong},
                    false,
                    ChildEnd::Exited,
                    0,
                    "one two\"three\\"},
        ProgramCase{"Status", {"exit", "7"}, {}, false, ChildEnd::Exited, 7, ""},
        ProgramCase{"Time", {"spin"}, {0, 300ms}, false, ChildEnd::OverTime, 0, "ready"},
        ProgramCase{"Cancel", {"spin"}, {0, kLong}, true, ChildEnd::Cancelled, 0, "ready"}),
    [](const auto& info) { return std::string(info.param.name); });

// Over its cap, a program's allocations fail. Windows says why it failed; POSIX does not, and
// the probe says it with its status.
TEST(LimitedChild, AProgramOverItsMemoryCapFails) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any cap";
#endif
  const ProbeRun run = RunProbe({"eat"}, {64 << 20, kLong}, false);
#ifdef _WIN32
  if (std::getenv("WINE_TEST_PREFIX") && run.result.end == ChildEnd::Exited &&
      run.result.status == 0) {
    GTEST_SKIP() << "Wine does not enforce a job's memory cap";
  }
  EXPECT_EQ(run.result.end, ChildEnd::OverMemory);
#else
  EXPECT_EQ(run.result.end, ChildEnd::Exited);
  EXPECT_EQ(run.result.status, 3);
#endif
  const ProbeRun unlimited = RunProbe({"eat"}, {0, kLong}, false);
  EXPECT_EQ(unlimited.result.end, ChildEnd::Exited);
  EXPECT_EQ(unlimited.result.status, 0);
}

TEST(LimitedChild, AProgramThatCannotStartThrows) {
  EXPECT_THROW(platform::RunProgramInChild(Probe() + ".missing", {}, [](std::string_view) {}, {}),
               platform::SystemError);
}

#ifdef _WIN32

// A child dies with the process that started it, however that process ends: the probe's own
// child holds this test's pipe, which closes only when that child is gone.
TEST(LimitedChild, DiesWithItsParent) {
  const ProbeRun run = RunProbe({"parent", Probe()}, {0, std::chrono::minutes(1)}, false);
  EXPECT_EQ(run.output, "ready");
  EXPECT_EQ(run.result.end, ChildEnd::Exited);
}

#else

[[noreturn]] void Spin() {
  for (;;) pause();
}

std::string PidText() { return std::to_string(getpid()); }

// A process that has ended: gone, or a zombie that nobody here reaps.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

void ExpectEnds(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kLong;
  while (!Ended(pid) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(Ended(pid)) << pid;
}

struct FunctionCase {
  const char* name;
  void (*work)(const platform::ChildOutput& write);
  ChildLimits limits;
  bool cancel;
  ChildEnd end;
  int status;
  std::string output;
};

class LimitedFunction : public testing::TestWithParam<FunctionCase> {};

// A function in a child: what it writes comes in order; its memory, its time and a cancel end
// it, and say which; what it throws or a signal ends it too.
TEST_P(LimitedFunction, EndsAsItsLimitsSay) {
  const FunctionCase& c = GetParam();
  std::atomic<bool> cancel{false};
  ChildLimits limits = c.limits;
  if (c.cancel) limits.cancel = &cancel;
  std::string output;
  const ChildResult result = platform::RunFunctionInChild(
      c.work,
      [&](std::string_view bytes) {
        output += bytes;
        if (output == "ready") cancel = true;
      },
      limits);
  EXPECT_EQ(result.end, c.end) << result.detail;
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(output, c.output);
}

void Writes(const platform::ChildOutput& write) {
  for (int i = 0; i < 1000; ++i) write(std::to_string(i % 10));
}
void Eats(const platform::ChildOutput& write) {
  write("ready");
  for (;;) std::memset(platform::ChildMalloc(1 << 20), 1, 1 << 20);
}
void EatsAndFrees(const platform::ChildOutput& write) {
  // Freed memory is counted off: ten times the cap in all, never more than one block held.
  for (int i = 0; i < 640; ++i) platform::ChildFree(platform::ChildMalloc(1 << 20));
  void* grown = platform::ChildMalloc(16);
  for (std::size_t size = 32; size < (32u << 20); size *= 2) {
    grown = platform::ChildRealloc(grown, size);
  }
  platform::ChildFree(grown);
  write("done");
}
void Spins(const platform::ChildOutput& write) {
  write("ready");
  Spin();
}
void Throws(const platform::ChildOutput& write) {
  write("ready");
  throw std::runtime_error("no");
}
void Terminates(const platform::ChildOutput& write) {
  write("ready");
  kill(getpid(), SIGTERM);
  Spin();
}

std::string Digits() {
  std::string out;
  for (int i = 0; i < 1000; ++i) out += std::to_string(i % 10);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    LimitedChild, LimitedFunction,
    testing::Values(
        FunctionCase{"Output", Writes, {64 << 20, kLong}, false, ChildEnd::Exited, 0, Digits()},
        FunctionCase{"Memory", Eats, {64 << 20, kLong}, false, ChildEnd::OverMemory, 0, "ready"},
        FunctionCase{
            "MemoryFreed", EatsAndFrees, {64 << 20, kLong}, false, ChildEnd::Exited, 0, "done"},
        FunctionCase{"Time", Spins, {0, 300ms}, false, ChildEnd::OverTime, 0, "ready"},
        FunctionCase{"Cancel", Spins, {0, kLong}, true, ChildEnd::Cancelled, 0, "ready"},
        FunctionCase{"Throws", Throws, {}, false, ChildEnd::Exited, 1, "ready"},
        FunctionCase{"Signal", Terminates, {}, false, ChildEnd::Killed, SIGTERM, "ready"}),
    [](const auto& info) { return std::string(info.param.name); });

// When the output's receiver throws, the child is killed and reaped before the throw goes on.
TEST(LimitedChild, WhatTheOutputThrowsKillsTheChild) {
  std::string pid;
  EXPECT_THROW(platform::RunFunctionInChild(
                   [](const platform::ChildOutput& write) {
                     write(PidText() + ";");
                     Spin();
                   },
                   [&](std::string_view bytes) {
                     pid += bytes;
                     if (pid.back() == ';') throw std::runtime_error("enough");
                   },
                   {0, kLong}),
               std::runtime_error);
  pid.pop_back();
  EXPECT_NE(kill(std::stoi(pid), 0), 0);  // reaped: no such process
}

// A child dies with the process that started it, whichever kind it is.
TEST(LimitedChild, DiesWithItsParent) {
  for (const bool program : {false, true}) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      close(report[0]);
      // Passes on what the child writes: its pid, or the probe's "ready".
      const auto tell = [&](std::string_view bytes) {
        if (write(report[1], bytes.data(), bytes.size()) < 0) _exit(1);
        if (write(report[1], ";", 1) < 0) _exit(1);
      };
      if (program) {
        platform::RunProgramInChild(Probe(), {"spin"}, tell, {0, kLong});
      } else {
        platform::RunFunctionInChild(
            [](const platform::ChildOutput& write) {
              write(PidText());
              Spin();
            },
            tell, {0, kLong});
      }
      _exit(0);
    }
    close(report[1]);
    std::string text;
    char c;
    while (read(report[0], &c, 1) == 1 && c != ';') text += c;
    close(report[0]);
    pid_t child = -1;
    if (program) {
      // The probe is running; it is the parent's one child.
      ASSERT_EQ(text, "ready");
      std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                             "/children");
      children >> child;
    } else {
      child = std::stoi(text);
    }
    ASSERT_GT(child, 0);
    EXPECT_FALSE(Ended(child));
    kill(parent, SIGKILL);
    int status = 0;
    waitpid(parent, &status, 0);
    ExpectEnds(child);
  }
}

#endif

}  // namespace
