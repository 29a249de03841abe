/*
 * Builds what a command line writes to standard error. ErrorStreamOf inspects the descriptors once
 * to choose the defaults for a summary and a progress line. ProgramName gives the prefix that
 * Message puts before each text. CannotCreate and CannotWrite compose the reason from a system
 * error number. WriteText turns a failed write into false instead of an exception.
 */
#include "command_line/error_stream.h"

#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/process.h"
#include "platform/text.h"

namespace command_line {

ErrorStream ErrorStreamOf(int errFd, int outFd) {
  ErrorStream stream;
  stream.fd = errFd;
  stream.terminal = platform::IsTerminal(errFd);
  // Not a terminal: columns stay 0 and progress stays false.
  if (!stream.terminal) return stream;
  stream.columns = platform::TerminalColumns(errFd);
  // Both on the same terminal (e.g. one tty for stdout and stderr) gives no progress line by
  // default; stdout piped to a file gives one.
  stream.progress = !(platform::IsTerminal(outFd) && platform::SameStream(outFd, errFd));
  return stream;
}

std::string ProgramName(std::string_view argv0, std::string_view fallback) {
  // Both separators are searched, so "C:\bin\tool.exe" and "/usr/bin/tool" both give "tool".
  const auto slash = argv0.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  // Only names longer than 4 are trimmed, so a name that is just ".exe" stays as it is.
  if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.remove_suffix(4);
  // The fallback is used when argv0 is empty or ends in a separator ("dir/").
  return platform::DisplayText(name.empty() ? fallback : name);
}

std::string Message(std::string_view program, std::string_view text) {
  return std::string(program) + ": " + std::string(text) + "\n";
}

std::string CannotCreate(std::string_view file, int error) {
  return "cannot create " + platform::DisplayText(file) + ": " + platform::SystemMessage(error);
}

std::string CannotWrite(std::string_view file, int error, std::string_view note) {
  // A space comes only with a note: "cannot write out.txt partial: REASON".
  return "cannot write " + platform::DisplayText(file) + (note.empty() ? "" : " ") +
         std::string(note) + ": " + platform::SystemMessage(error);
}

bool WriteText(int fd, std::string_view text) {
  try {
    platform::WriteToStream(fd, text, "standard stream");
    return true;
  } catch (const platform::SystemError&) {
    return false;
  }
}

}  // namespace command_line
