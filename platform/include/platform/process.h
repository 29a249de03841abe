#pragma once
// Settings of the running process that a program adjusts at start.

#include <string>

namespace platform {

/// Raises the soft limit of open descriptors to the hard limit, so that a deep walk may use
/// all the system allows. Does nothing where there is no such limit (Windows) or on failure.
void RaiseOpenFileLimit();

/// True when the process runs as the superuser (effective user id 0 on POSIX); always false on
/// Windows.
bool RunsAsSuperuser();

/// Makes standard output and standard error pass bytes through unchanged: on Windows the C
/// runtime would otherwise turn each LF into CR LF and CR LF into CR CR LF. Nothing to do on
/// POSIX.
void UseBinaryStandardStreams();

/// Gives the memory the process has freed back to the system where the allocator keeps it
/// (glibc keeps what other threads freed in their own arenas); nothing to do on Windows.
void ReturnFreedMemory();

/// Whether `path` names a program this process may start.
bool IsProgram(const std::string& path);

/// Runs program `path` with `argv` in place of this process (POSIX: exec; Windows: the program
/// is started, waited for, and its status is this process's). Returns the error value only when
/// it could not be started.
int RunInstead(const std::string& path, char** argv);

/// True when descriptor `fd` is a terminal (a console on Windows).
bool IsTerminal(int fd);

/// True when descriptors `a` and `b` write to the same file, device or pipe (on Windows: the
/// same file, or both the process's console).
bool SameStream(int a, int b);

/// The width in columns of the terminal on descriptor `fd`, or 0 when it is none or does not
/// say.
int TerminalColumns(int fd);

}  // namespace platform
