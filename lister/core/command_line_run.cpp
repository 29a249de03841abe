// Running a parsed command line: the outputs opened, the tree walked, each failure reported.
#include <chrono>
#include <memory>
#include <optional>

#include "lister/core/command_line.h"
#include "lister/core/html_page_file.h"
#include "lister/core/json_tree.h"
#include "lister/core/messages.h"
#include "lister/core/run_tally.h"
#include "lister/core/text_output.h"
#include "lister/core/tree_run.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {

// Opens every requested output before the walk, returning 1 at the first that fails, then walks,
// finishes the page, the JSON and the text in that order, and reports on err.
int RunCommandLine(const CommandLine& command, int outFd, std::ostream& err,
                   const ErrorStream& stream) {
  const auto started = std::chrono::steady_clock::now();
  auto text = command.output ? std::make_unique<TextOutput>(*command.output)
                             : std::make_unique<TextOutput>(outFd, "standard output");
  // On a failed output, Finish gives the failure message that is reported here.
  if (text->Failed()) {
    err << text->Finish() + "\n";
    return 1;
  }
  const FixedRunOptions options(command.options);
  int stopRequested = 0;
  std::string root;
  try {
    root = platform::Absolute(command.root);
  } catch (const platform::SystemError& e) {
    err << platform::RunErrorText(e.error()) + "\n";
    return 1;
  }
  std::optional<HtmlPageFile> page;
  try {
    if (command.html) page.emplace(*command.html);
  } catch (const platform::SystemError& e) {
    err << CannotCreateFileMessage(e.path(), e.error()) + "\n";
    return 1;
  }
  std::optional<JsonTree> json;
  if (command.json) {
    json.emplace(*command.json);
    if (json->Failed()) {
      err << json->Finish() + "\n";
      return 1;
    }
  }
  // The events are followed only for the outputs that need them, so a plain run pays nothing.
  const bool summary = command.summary || stream.terminal;
  // Without --progress or --no-progress the default follows whether standard error is a terminal;
  // with fd -1 there is no progress line at all.
  const bool progress = stream.fd >= 0 && command.progress.value_or(stream.terminal);
  RunTally tally;
  std::optional<ProgressLine> progressLine;
  TreeEventsFanOut events;
  // Both the summary and the progress line read the tally's counts, so either one needs it.
  if (summary || progress) events.Add(&tally);
  if (progress) events.Add(&progressLine.emplace(tally, stream.fd, stream.columns));
  if (json) events.Add(&*json);

  RunSetup setup{options, *text, [] {}, stopRequested, command.xml};
  // The page is rendered from the document's lines as the run writes them.
  if (page) setup.documentSink = &*page;
  RunListing listing;
  listing.rules = &command.rules;
  listing.events = events.Empty() ? nullptr : &events;
  // Sizes are read only when a summary line is due.
  listing.readSizes = summary;
  std::uint64_t skipped = 0;
  // Without --keep-going no handler is set, and RunTree alone decides what an unreadable folder
  // does to the run.
  if (command.keepGoing) {
    listing.unreadable = [&](const std::string& path, int error) {
      err << "skipped " << platform::DisplayText(path) << ": " << platform::RunErrorText(error)
          << "\n";
      ++skipped;
      return UnreadableFolder::Skip;
    };
  }
  const RunOutcome outcome = RunTree(root, setup, listing);
  if (progressLine) progressLine->Erase();
  // A skipped folder sets status 1 even when the walk itself completed.
  int status = outcome.status == RunOutcome::Status::Done && skipped == 0 ? 0 : 1;
  // The page is finished only after a fully done run, while the JSON is finished after any run
  // that was not abandoned.
  if (page && outcome.status == RunOutcome::Status::Done) {
    const std::string pageFailure = page->Finish();
    if (!pageFailure.empty()) {
      err << pageFailure + "\n";
      status = 1;
    }
  }
  if (json && outcome.status != RunOutcome::Status::Abandoned) {
    const std::string jsonFailure = json->Finish();
    if (!jsonFailure.empty()) {
      err << jsonFailure + "\n";
      status = 1;
    }
  }
  // The text output is finished after every run, abandoned or not.
  const std::string textFailure = text->Finish();
  if (!textFailure.empty()) {
    err << textFailure + "\n";
    status = 1;
  }
  // The window's message box has only the text; on standard error the folder is named too.
  if (!outcome.path.empty()) err << platform::DisplayText(outcome.path) << ": ";
  if (!outcome.message.empty()) err << outcome.message + "\n";
  // The summary comes after every failure line and is timed from this function's start.
  if (summary)
    err << SummaryLine(tally.counts(), std::chrono::steady_clock::now() - started) << "\n";
  return status;
}

}  // namespace lister
