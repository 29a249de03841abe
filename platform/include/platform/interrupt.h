#pragma once
// Interrupted command-line runs. Once EndCleanlyOnInterrupt() is called, SIGINT, SIGTERM and
// SIGHUP (on Windows: Ctrl+C, Ctrl+Break and closing the console) end the process with exit
// status 128 + the signal's number (Windows: 130 for Ctrl+C, 143 for the others), after
// removing every twin of an unfinished output, every target a writer created and had not yet
// filled (only while it is still that very file, and empty: a file another writer has put in
// its place since stays), and every folder held by a ScopedRemoval. Outputs already in place stay
// whole. A signal that the process was started with ignored (nohup) stays ignored.
#include <string>

namespace platform {

/// Call once, early in main, before any other thread exists: the signals are blocked in every
/// thread and taken by a thread of their own, so the cleanup runs as ordinary code, never
/// inside a signal handler, and never in the middle of a file being put in place.
void EndCleanlyOnInterrupt();

/// Marks `folder` (a scratch folder the caller made and removes itself) for removal on an
/// interrupt while the object lives.
class ScopedRemoval {
 public:
  explicit ScopedRemoval(std::string folder);
  ~ScopedRemoval();
  ScopedRemoval(const ScopedRemoval&) = delete;
  ScopedRemoval& operator=(const ScopedRemoval&) = delete;

 private:
  int key_ = -1;
};

}  // namespace platform
