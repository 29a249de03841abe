// Running a parsed command line: the list written, each folder that cannot be listed named.
#include <chrono>
#include <optional>

#include "extractor/core/command_line.h"
#include "extractor/core/output_error.h"
#include "extractor/core/run_report.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace extractor {

int RunCommandLine(const CommandLine& line, std::string_view program, std::ostream& err,
                   const ErrorStream& stream) {
  const auto started = std::chrono::steady_clock::now();
  const std::string p(program);
  const bool summary = line.summary || stream.terminal;
  const bool progress = stream.fd >= 0 && line.progress.value_or(stream.terminal);
  std::optional<ProgressLine> progressLine;
  if (progress) progressLine.emplace(stream.fd, stream.columns);
  ExtractCounts counts;
  std::int32_t count = 0;
  ExtractHooks hooks;
  hooks.unlisted = [&](const std::string& path, int code) {
    ++counts.skipped;
    if (progressLine) progressLine->Erase();
    err << p << ": cannot list " << platform::DisplayText(path) << ": "
        << platform::SystemMessage(code) << std::endl;
  };
  if (summary || progress) {
    hooks.entered = [&](std::string_view path) {
      ++counts.directories;
      if (progressLine) {
        counts.files = static_cast<std::uint64_t>(count);
        progressLine->Update(counts, path);
      }
    };
  }
  if (progressLine) {
    hooks.status = [&](std::string_view path) {
      counts.files = static_cast<std::uint64_t>(count);
      progressLine->Update(counts, path);
    };
  }
  int status = 0;
  try {
    Extraction extraction(
        line.options, count, std::move(hooks), platform::WalkRules::DefaultWalkThreads(),
        {line.rules, line.csv ? ListFormat::Csv : ListFormat::Lines, {line.csvRaw, line.csvBom}});
    extraction.ExtractToFile(FolderChain(platform::Absolute(line.folder)), line.output);
  } catch (const OutputError& e) {
    const std::string file = platform::DisplayText(e.path());
    const std::string reason = platform::SystemMessage(e.error());
    if (progressLine) progressLine->Erase();
    if (e.stage() == OutputError::Stage::Create) {
      err << p + ": cannot create " + file + ": " + reason + "\n";
    } else {
      err << p + ": cannot write " + file + " (the list is incomplete): " + reason + "\n";
    }
    status = 1;
  } catch (const platform::SystemError& e) {
    if (progressLine) progressLine->Erase();
    err << p + ": " + platform::DisplayText(e.path()) + ": " + platform::SystemMessage(e.error()) +
               "\n";
    status = 1;
  }
  if (progressLine) progressLine->Erase();
  counts.files = static_cast<std::uint64_t>(count);
  if (summary) err << SummaryLine(counts, std::chrono::steady_clock::now() - started) << "\n";
  return status;
}

}  // namespace extractor
