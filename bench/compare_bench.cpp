// The comparison against its goals, each step in a child process of its own so that its peak
// memory is its own:
//   compare_bench ROOT SCRATCH
// writes the snapshot of ROOT (as `--print ROOT --size --json FILE`: the plain run), then
// compares it with a second snapshot and with ROOT walked again, and prints each step's time
// and peak memory, with the comparisons' times as ratios to the plain run's. Goals at 1,000,000
// files (bench/make_tree): peak memory at most 64 MiB, time at most 1.5 times the plain run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "lister/cli/command_line.h"
#include "lister/core/compare_run.h"

namespace {

struct Step {
  double seconds = 0;
  double peakMiB = 0;
  int status = -1;
};

// Runs `work` in a child; its exit status is what `work` returns.
Step InChild(const std::function<int()>& work) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(work());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Step step;
  step.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  step.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  step.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return step;
}

int Snapshot(const std::string& root, const std::string& json, const std::string& text) {
  lister::CommandLine command;
  command.root = root;
  command.options.showSize = true;
  command.json = json;
  command.output = text;
  std::ostringstream err;
  const int status = lister::RunCommandLine(command, -1, err);
  std::fputs(err.str().c_str(), stderr);
  return status;
}

int Compare(const std::string& before, const std::string& later, const std::string& scratch) {
  lister::CompareCommand command;
  command.snapshot = before;
  command.later = later;
  command.options.showSize = true;
  command.output = scratch + "/report.txt";
  command.json = scratch + "/report.json";
  std::ostringstream err;
  const int status = lister::RunCompare(command, -1, err);
  std::fputs(err.str().c_str(), stderr);
  return status;
}

void Print(const char* name, const Step& step, double plain) {
  std::printf("%-28s %8.3f s  %6.1f MiB  status %d", name, step.seconds, step.peakMiB, step.status);
  if (plain > 0) std::printf("  %.2fx the plain run", step.seconds / plain);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compare_bench ROOT SCRATCH\n");
    return 2;
  }
  const std::string root = argv[1], scratch = argv[2];
  const std::string a = scratch + "/a.json", b = scratch + "/b.json";
  const Step plain = InChild([&] { return Snapshot(root, a, scratch + "/a.txt"); });
  const Step second = InChild([&] { return Snapshot(root, b, scratch + "/b.txt"); });
  const Step snapshots = InChild([&] { return Compare(a, b, scratch); });
  const Step walk = InChild([&] { return Compare(a, root, scratch); });
  Print("snapshot (plain run)", plain, 0);
  Print("second snapshot", second, 0);
  Print("compare with a snapshot", snapshots, plain.seconds);
  Print("compare with the folder", walk, plain.seconds);
  const bool met = snapshots.peakMiB <= 64 && walk.peakMiB <= 64 &&
                   snapshots.seconds <= 1.5 * plain.seconds && walk.seconds <= 1.5 * plain.seconds;
  std::printf("goals (64 MiB, 1.5x): %s\n", met ? "met" : "not met");
  return met ? 0 : 1;
}
