// Running a parsed command line: the folder checked, the list written, each folder that cannot
// be listed named.
#include <chrono>
#include <optional>

#include "command_line/outputs.h"
#include "command_line/progress_line.h"
#include "extractor/core/command_line.h"
#include "extractor/core/output_error.h"
#include "extractor/core/run_report.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace extractor {
namespace {

// What is wrong with FOLDER before anything is made: it does not exist, or is not a folder. A
// folder that cannot be entered is named by the walk, as one that cannot be listed.
std::string FolderProblem(const FolderChain& folder, const std::string& given) {
  try {
    folder.Open();
  } catch (const platform::SystemError& e) {
    // EACCES and EPERM mean the folder exists but cannot be entered. That case is left to the
    // walk, which reports it as an unlisted folder, so only a missing path or a non-folder ends
    // with status 2.
    if (e.error() == EACCES || e.error() == EPERM) return "";
    return platform::DisplayText(given) + ": " + platform::SystemMessage(e.error());
  }
  return "";
}

}  // namespace

int RunCommandLine(const CommandLine& line, std::string_view program, std::ostream& err,
                   const ErrorStream& stream, int outFd) {
  const auto started = std::chrono::steady_clock::now();
  const std::string p(program);
  const auto say = [&](const std::string& text) {
    err << command_line::Message(p, text) << std::flush;
  };
  std::optional<FolderChain> folder;
  try {
    folder.emplace(platform::Absolute(line.folder));
  } catch (const platform::SystemError& e) {
    // Failing to make the path absolute is a system error, not a bad argument, so it exits with 1.
    say(platform::DisplayText(e.path()) + ": " + platform::SystemMessage(e.error()));
    return 1;
  }
  if (const std::string problem = FolderProblem(*folder, line.folder); !problem.empty()) {
    say(problem);
    return 2;
  }
  // With no --output the list goes to standard output, just as with an explicit "-".
  const std::string output = line.output.value_or(std::string(command_line::kStandardOutput));
  const bool toStream = command_line::WritesToStandardOutput(output, outFd);
  const bool summary = line.summary || stream.terminal;
  // Progress needs a descriptor to draw on. An explicit --progress or --no-progress overrides the
  // stream's default, and with neither the stream's own progress flag decides.
  const bool progress = stream.fd >= 0 && line.progress.value_or(stream.progress);
  std::optional<command_line::ProgressLine> progressLine;
  if (progress) progressLine.emplace(stream.fd, stream.columns);
  ExtractCounts counts;
  std::int32_t count = 0;
  // count is the running file total handed to Extraction. It is copied into counts before each
  // redraw, because counts.files is otherwise set only at the end.
  const auto update = [&](std::string_view path) {
    counts.files = static_cast<std::uint64_t>(count);
    progressLine->Update(counts.directories, counts.files, path);
  };
  ExtractHooks hooks;
  hooks.unlisted = [&](const std::string& path, int code) {
    ++counts.skipped;
    // Erasing the progress line first keeps the message from being printed in the middle of it.
    if (progressLine) progressLine->Erase();
    say("cannot list " + platform::DisplayText(path) + ": " + platform::SystemMessage(code));
  };
  // Directories are counted only when a summary or a progress line will show them.
  if (summary || progress) {
    hooks.entered = [&](std::string_view path) {
      ++counts.directories;
      if (progressLine) update(path);
    };
  }
  if (progressLine) hooks.status = update;
  std::uint64_t unreadIgnoreFiles = 0;
  hooks.unreadIgnoreFile = [&](const platform::SystemError& unread) {
    ++unreadIgnoreFiles;
    if (progressLine) progressLine->Erase();
    say("cannot read " + platform::DisplayText(unread.path()) + ": " +
        platform::SystemMessage(unread.error()));
  };
  int status = 0;
  try {
    ExtractListing listing{
        line.rules, line.csv ? ListFormat::Csv : ListFormat::Lines, {line.csvRaw, line.csvBom}};
    // Writing to standard output uses outFd directly instead of opening a file by name.
    if (toStream) listing.streamFd = outFd;
    listing.walk = line.walk;
    Extraction extraction(line.options, count, std::move(hooks),
                          platform::WalkRules::DefaultWalkThreads(), std::move(listing));
    extraction.ExtractToFile(*folder, toStream ? "standard output" : output);
  } catch (const OutputError& e) {
    if (progressLine) progressLine->Erase();
    // A list that could not be created is told apart from one that failed partway, and only the
    // latter adds that the list is incomplete.
    if (e.stage() == OutputError::Stage::Create) {
      say(command_line::CannotCreate(e.path(), e.error()));
    } else {
      say(command_line::CannotWrite(e.path(), e.error(), "(the list is incomplete)"));
    }
    status = 1;
  } catch (const platform::SystemError& e) {
    if (progressLine) progressLine->Erase();
    say(platform::DisplayText(e.path()) + ": " + platform::SystemMessage(e.error()));
    status = 1;
  }
  // The line is erased on every path out of the try, so the summary and the shell prompt start on
  // a clean line.
  if (progressLine) progressLine->Erase();
  // The list is whole but for the folders named above: not all was listed.
  if (status == 0 && (counts.skipped > 0 || unreadIgnoreFiles > 0)) status = 1;
  // Copied again because update runs only while a progress line exists, and the summary needs the
  // final total.
  counts.files = static_cast<std::uint64_t>(count);
  if (summary) err << SummaryLine(counts, std::chrono::steady_clock::now() - started) << "\n";
  return status;
}

}  // namespace extractor
