// Running a parsed command line: the root checked, the outputs opened, the tree walked, each
// failure reported.
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "command_line/error_stream.h"
#include "command_line/outputs.h"
#include "lister/cli/command_line.h"
#include "lister/core/json_tree.h"
#include "lister/core/run_tally.h"
#include "lister/core/text_output.h"
#include "lister/core/tree_run.h"
#include "lister/page/html_page_file.h"
#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

constexpr std::string_view kProgram = "ramivue";
constexpr std::string_view kStandardOutputName = "standard output";

// The tree document's lines, for its own output and for the page rendered from them.
class DocumentFanOut : public LineSink {
 public:
  DocumentFanOut(LineSink* a, LineSink* b) : a_(a), b_(b) {}
  void Line(std::string_view line) override {
    if (a_) a_->Line(line);
    if (b_) b_->Line(line);
  }
  void HeldLine(std::string_view lineAndEnd) override {
    if (a_) a_->HeldLine(lineAndEnd);
    if (b_) b_->HeldLine(lineAndEnd);
  }
  void Release() override {
    if (a_) a_->Release();
    if (b_) b_->Release();
  }

 private:
  LineSink* a_;
  LineSink* b_;
};

// Where one output goes: its file, or standard output.
struct Target {
  bool stream;
  std::string name;  // the file as given, or "standard output"
};

Target TargetOf(const std::string& path, int outFd) {
  if (command_line::WritesToStandardOutput(path, outFd)) {
    return {true, std::string(kStandardOutputName)};
  }
  return {false, path};
}

std::unique_ptr<TextOutput> OpenText(const Target& target, int outFd) {
  return target.stream ? std::make_unique<TextOutput>(outFd, target.name)
                       : std::make_unique<TextOutput>(target.name);
}

// What is wrong with ROOT before anything is made: it does not exist, or is not a folder. A
// folder that cannot be entered is the walk's to report.
std::string RootProblem(const std::string& root, std::string_view given) {
  try {
    platform::Folder::Open(root);
  } catch (const platform::SystemError& e) {
    if (e.error() == EACCES || e.error() == EPERM) return "";
    return platform::DisplayText(given) + ": " + platform::SystemMessage(e.error());
  }
  return "";
}

}  // namespace

int RunCommandLine(const CommandLine& command, int outFd, std::ostream& err,
                   const ErrorStream& stream) {
  const auto started = std::chrono::steady_clock::now();
  const auto say = [&](const std::string& text) { err << command_line::Message(kProgram, text); };
  std::string root;
  try {
    root = platform::Absolute(command.root);
  } catch (const platform::SystemError& e) {
    say(platform::RunErrorText(e.error()));
    return 1;
  }
  if (const std::string problem = RootProblem(root, command.root); !problem.empty()) {
    say(problem);
    return 2;
  }
  const command_line::NamedOutput named[] = {
      {command.output ? "--output" : "the text tree",
       command.output.value_or(std::string(command_line::kStandardOutput))},
      {"--xml", command.xml},
      {"--html", command.html},
      {"--json", command.json}};
  if (const std::string clash = command_line::OutputClash(named, outFd); !clash.empty()) {
    say(clash);
    return 2;
  }

  // Every output is opened before the walk, and each that cannot be created is named.
  bool createFailed = false;
  const auto cannotCreate = [&](const std::string& name, int error) {
    say(command_line::CannotCreate(name, error));
    createFailed = true;
  };
  const Target textTarget = TargetOf(command.output.value_or("-"), outFd);
  auto text = OpenText(textTarget, outFd);
  if (text->Failed()) cannotCreate(textTarget.name, text->error());
  std::optional<Target> xmlTarget;
  std::unique_ptr<TextOutput> xml;
  bool xmlCreateFailed = false;
  if (command.xml) {
    xmlTarget = TargetOf(*command.xml, outFd);
    xml = OpenText(*xmlTarget, outFd);
    // The text tree is still written whole without its document.
    xmlCreateFailed = xml->Failed();
    if (xmlCreateFailed) say(command_line::CannotCreate(xmlTarget->name, xml->error()));
  }
  std::optional<Target> pageTarget;
  std::optional<HtmlPageFile> page;
  if (command.html) {
    pageTarget = TargetOf(*command.html, outFd);
    try {
      if (pageTarget->stream) {
        page.emplace(pageTarget->name, platform::FileWriter::OnStream(outFd, pageTarget->name));
      } else {
        page.emplace(pageTarget->name);
      }
    } catch (const platform::SystemError& e) {
      cannotCreate(pageTarget->name, e.error());
    }
  }
  std::optional<Target> jsonTarget;
  std::optional<JsonTree> json;
  if (command.json) {
    jsonTarget = TargetOf(*command.json, outFd);
    if (jsonTarget->stream) {
      json.emplace(jsonTarget->name, platform::FileWriter::OnStream(outFd, jsonTarget->name));
    } else {
      json.emplace(jsonTarget->name);
    }
    if (json->Failed()) cannotCreate(jsonTarget->name, json->error());
  }
  if (createFailed) return 1;

  const FixedRunOptions options(command.options);
  int stopRequested = 0;
  // The events are followed only for the outputs that need them, so a plain run pays nothing.
  const bool summary = command.summary || stream.terminal;
  const bool progress = stream.fd >= 0 && command.progress.value_or(stream.progress);
  RunTally tally;
  std::optional<ProgressLine> progressLine;
  TreeEventsFanOut events;
  if (summary || progress) events.Add(&tally);
  if (progress) events.Add(&progressLine.emplace(tally, stream.fd, stream.columns));
  if (json) events.Add(&*json);
  if (json && command.time) json->WriteSnapshot();

  DocumentFanOut document(xml.get(), page ? &*page : nullptr);
  RunSetup setup{options, *text, [] {}, stopRequested, std::nullopt};
  if (xml || page) setup.documentSink = &document;
  RunListing listing;
  listing.rules = &command.rules;
  listing.events = events.Empty() ? nullptr : &events;
  listing.readSizes = summary;
  listing.totals = command.sizes.TotalsMade();
  listing.order = command.sizes.order;
  listing.readTimes = command.time && json;
  std::uint64_t skipped = 0;
  listing.choices = command.walk;
  std::uint64_t unreadIgnoreFiles = 0;
  listing.unreadIgnoreFile = [&](const platform::SystemError& unread) {
    if (progressLine) progressLine->Erase();
    say("cannot read " + platform::DisplayText(unread.path()) + ": " +
        platform::SystemMessage(unread.error()));
    ++unreadIgnoreFiles;
  };
  if (!command.stopAtError) {
    listing.unreadable = [&](const std::string& path, int error) {
      if (progressLine) progressLine->Erase();
      say("skipped " + platform::DisplayText(path) + ": " + platform::RunErrorText(error));
      ++skipped;
      return UnreadableFolder::Skip;
    };
  }
  const RunOutcome outcome = RunTree(root, setup, listing);
  if (progressLine) progressLine->Erase();
  const bool abandoned = outcome.status == RunOutcome::Status::Abandoned;
  int status =
      outcome.status == RunOutcome::Status::Done && skipped == 0 && unreadIgnoreFiles == 0 ? 0 : 1;
  // Every output that fails is named: a write fails after the file was made.
  const auto cannotWrite = [&](const std::string& name, int error) {
    say(command_line::CannotWrite(name, error));
    status = 1;
  };
  if (xml && xmlCreateFailed) status = 1;
  if (xml && !xmlCreateFailed && !abandoned && !xml->Finish().empty()) {
    cannotWrite(xmlTarget->name, xml->error());
  }
  if (page && !abandoned) {
    const std::string pageFailure = page->Finish();
    if (page->error() != 0) {
      cannotWrite(pageTarget->name, page->error());
    } else if (!pageFailure.empty()) {
      say(pageTarget->name + ": " + pageFailure);
      status = 1;
    }
  }
  if (json && !abandoned) {
    if (!json->Finish().empty()) cannotWrite(jsonTarget->name, json->error());
  }
  if (!text->Finish().empty()) cannotWrite(textTarget.name, text->error());
  // The window's message box has only the text; on standard error the folder is named too.
  if (!outcome.message.empty()) {
    say((outcome.path.empty() ? "" : platform::DisplayText(outcome.path) + ": ") + outcome.message);
  }
  if (summary)
    err << SummaryLine(tally.counts(), std::chrono::steady_clock::now() - started) << "\n";
  return status;
}

}  // namespace lister
