#pragma once
// What the shared file writer needs from a backend: open an output (in place, or a twin of the
// target), write to it, flush it to the disk, put it in place, and abandon it. Every function
// returns 0 or the system's error code and never throws.
#include <memory>
#include <string>
#include <string_view>

#include "platform/fault.h"
#include "platform/file_writer.h"

namespace platform::detail {

/// Opens the output for `path`: an existing file that is not a regular file in place, else a
/// twin beside the target. With `createAtOnce`, a missing target is first created empty.
int OpenOutput(const std::string& path, bool createAtOnce, OutputPtr& out);
/// The same for `name` in the open folder `folder` (POSIX; Windows takes `path`), which is
/// never looked up by its path; `path` names the output in messages.
int OpenOutputIn(int folder, const std::string& name, const std::string& path, bool createAtOnce,
                 OutputPtr& out);
/// An output over the open descriptor `fd`, which stays open when the output is released.
OutputPtr StreamOutput(int fd);
/// Writes all of `bytes`, retrying interrupted and short writes. Returns 0, or the error code of
/// the write that failed.
int WriteAll(Output& out, std::string_view bytes);
/// Writes all the bytes of `spans`, one after another, in as few calls as the system allows.
int WriteAllSpans(Output& out, const std::string_view* spans, std::size_t count);
/// A twin: flushes it to the disk. An in-place output: nothing.
int Finish(Output& out);
/// A twin: also puts its complete content under `name` in the target's folder.
int KeepAs(Output& out, const std::string& name);
/// A twin: renames it over the target, which then keeps the new content. An in-place output:
/// nothing. Called with CleanupLock() held.
int Place(Output& out);
/// Releases the output: closes what it opened; a twin that was not placed is removed, and so
/// is a target that the output created and never filled.
void Release(Output* out);
/// The fault the test seam asks for on `op` and `path`, as this backend's error code.
int Injected(Op op, std::string_view path);
/// The code of a write to an output that an earlier failure already abandoned.
int ClosedError();
/// Removes file `path`, or with `folder` the folder and what it holds; failures are ignored.
void RemovePath(const std::string& path, bool folder);

}  // namespace platform::detail
