#pragma once
// Outputs read back by a real parser: Python's own json and csv modules, run as a child.
#include <string>

namespace testing_support {

/// Python's json.load of the file `path`, dumped again compactly with its keys in the order
/// read and every non-ASCII character escaped; "invalid: REASON" when it does not parse.
std::string PythonJson(const std::string& path);

/// What Python prints running `script` (which holds no single quote) with `path` as its one
/// argument; "invalid: ..." with what it said when it failed.
std::string PythonScript(const std::string& script, const std::string& path);

/// The records Python's csv.reader gives for the file `path` (opened with newline=""), as a
/// compact JSON array of arrays of strings; "invalid: REASON" when it does not parse.
std::string PythonCsv(const std::string& path);

}  // namespace testing_support
