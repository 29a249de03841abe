#pragma once
// The outputs a command line names: "-" is standard output, and so is any path that names the
// very file, device or pipe that standard output writes to (/dev/stdout, /dev/fd/1, the file
// it was sent to). Two outputs may not share standard output, nor one file.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace command_line {

/// The name for standard output in an output option.
inline constexpr std::string_view kStandardOutput = "-";

struct NamedOutput {
  std::string_view label;           // "--json", or what an output without its option is
  std::optional<std::string> path;  // none: not asked for; "-": standard output
};

/// True when writing to `path` writes to standard output on `outFd`.
bool WritesToStandardOutput(const std::string& path, int outFd);

/// What is wrong with `outputs` together, or "": two of them writing to standard output ("A
/// and B both write to standard output"), or to one file ("A and B name the same file: F").
std::string OutputClash(std::span<const NamedOutput> outputs, int outFd);

}  // namespace command_line
