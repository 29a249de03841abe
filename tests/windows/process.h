#pragma once
// Runs a program of the build as a user would, with its standard output and error caught.
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int status = -1;  // the exit code; -1 when the program could not be started
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

/// Runs `program` (a full path) with `args`, each passed as one argument in the ANSI code page,
/// and waits for it to end.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args);

/// The full path of program `name` ("ramivue.exe") in the build's console folder.
std::string ConsoleProgram(const std::string& name);

}  // namespace testing_support
