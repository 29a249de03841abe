#pragma once
// The seam through which tests make system calls fail. Production code never installs a hook;
// every backend call that can fail asks it first.
#include <functional>
#include <string_view>

namespace platform {

enum class Op {
  OpenFolder,   // entering a folder (opening it for listing or as a parent of further opens)
  ListFolder,   // reading a folder's entries
  CreateFile,   // creating or truncating an output file
  WriteFile,    // writing bytes to an output file (asked once per flush)
  RenameFile,   // replacing a file by its temporary twin
  UnnamedTwin,  // making a twin without a name; when it fails the writer takes a hidden name
  DiskWait,     // a folder's read took long: non-zero counts it as waiting for the disk, which
                // the system did not count (the walk then adds readers for a while)
};

/// Returns the errno to fail with, or 0 to let the call go ahead. `path` is the full path the
/// call concerns. The Windows backend fails with the Windows code of the same failure (ENOENT 2,
/// ENOTDIR and ENAMETOOLONG 3, EMFILE and ENFILE 4, EACCES and EPERM 5, ENOSPC 112, EROFS 19,
/// EIO 1117, EEXIST 80, EISDIR 5, EINVAL 87); any other value is taken as a Windows code.
using FaultHook = std::function<int(Op op, std::string_view path)>;

/// Installs `hook` (an empty function removes it); tests only. Installing is safe while other
/// threads ask the seam; a call already under way finishes with the hook it started with. The
/// hook itself runs on whichever thread makes the call, so a hook that is called from more than
/// one thread must guard its own state.
void SetFaultHook(FaultHook hook);

/// True while a hook is installed. Callers that would otherwise make their calls ahead of time
/// on another thread ask this, so a hook sees every call at the moment it has always seen it.
bool FaultHookInstalled();

/// Asks the installed hook; 0 when none is installed. Safe to call from any thread.
int InjectedFault(Op op, std::string_view path);

/// Installs a hook for the lifetime of the object.
class ScopedFault {
 public:
  explicit ScopedFault(FaultHook hook) { SetFaultHook(std::move(hook)); }
  ~ScopedFault() { SetFaultHook({}); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace platform
