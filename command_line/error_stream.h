#pragma once
// Standard error as a command line uses it: every message starts with the program's name, and
// what the stream is decides whether a summary and a progress line are shown by default.
#include <string>
#include <string_view>

namespace command_line {

struct ErrorStream {
  int fd = -1;            // for the progress line; -1: none
  bool terminal = false;  // standard error is a terminal: the summary by default
  int columns = 0;        // its width, 0 when unknown
  // A progress line by default: standard error is a terminal, and not the one that standard
  // output is drawn on, where the line would land among the output's lines.
  bool progress = false;
};

/// What descriptor `errFd` is, with standard output on `outFd`.
ErrorStream ErrorStreamOf(int errFd, int outFd);

/// The program's name for messages: the file name of `argv0` (without a Windows ".exe"), as a
/// person may read it (control characters as "?"), or `fallback` when there is none.
std::string ProgramName(std::string_view argv0, std::string_view fallback);

/// "PROGRAM: TEXT\n".
std::string Message(std::string_view program, std::string_view text);

/// "cannot create FILE: REASON" and "cannot write FILE NOTE: REASON", the file in its display
/// form, with the system's sentence for `error`; `note` says what the failure left, if given.
std::string CannotCreate(std::string_view file, int error);
std::string CannotWrite(std::string_view file, int error, std::string_view note = {});

/// Writes `text` to `fd` whole; false when the stream fails.
bool WriteText(int fd, std::string_view text);

}  // namespace command_line
