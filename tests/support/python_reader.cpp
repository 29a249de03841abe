/*
 * Runs a Python snippet as a shell child through popen and captures everything it prints, so tests
 * can compare their output with what Python's own json and csv modules read. PythonJson and
 * PythonCsv each hand PythonScript a fixed script, and the file path becomes sys.argv[1]. A child
 * that cannot start, or that exits non-zero, yields a string starting "invalid: ".
 */
#include "tests/support/python_reader.h"

#include <sys/wait.h>

#include <cstdio>

namespace testing_support {

std::string PythonScript(const std::string& script, const std::string& path) {
  std::string quoted = "'";
  // Each quote inside the path becomes '\'' (close, escaped quote, reopen), so a path such as a'b
  // reaches Python as one argument, unchanged.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const std::string command = "python3 -c '" + script + "' " + quoted + " 2>&1";
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "invalid: cannot start python3";
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = pclose(pipe);
  // Because of 2>&1 the text holds Python's traceback too, so a parse error becomes the reason
  // after "invalid: ".
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "invalid: " + text;
  return text;
}

// The scripts hold no single quote, so they pass through the shell's quotes as they are.
std::string PythonJson(const std::string& path) {
  return PythonScript(
      "import json,sys\n"
      "doc=json.load(open(sys.argv[1],encoding=\"utf-8\",errors=\"strict\"))\n"
      "sys.stdout.write(json.dumps(doc,separators=(\",\",\":\")))\n",
      path);
}

std::string PythonCsv(const std::string& path) {
  return PythonScript(
      "import csv,json,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline=\"\",encoding=\"utf-8\",errors=\"strict\"),"
      "strict=True))\n"
      "sys.stdout.write(json.dumps(rows,separators=(\",\",\":\")))\n",
      path);
}

}  // namespace testing_support
