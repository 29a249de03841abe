/*
 * Runs one comparison. It opens the earlier snapshot, decides whether LATER is a folder to walk or
 * a second snapshot, and creates every output before any work. It then feeds TreeCompare, whose
 * reports a fan-out sink hands to the text tree, the JSON and the page, in that order. Any failure
 * before the counts are in ends the run with status 2 and no output finished. Otherwise the
 * summary line is added, each output is finished, and the status follows diff's convention.
 */
#include "lister/core/compare_run.h"

#include <memory>
#include <vector>

#include "lister/core/compare_json.h"
#include "lister/core/compare_page.h"
#include "lister/core/compare_text.h"
#include "lister/core/snapshot_reader.h"
#include "lister/core/text_output.h"
#include "lister/core/tree_compare.h"
#include "lister/core/tree_run.h"
#include "lister/core/walk_listing.h"
#include "platform/error.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

class CompareFanOut : public CompareSink {
 public:
  // Null sinks are skipped. The sinks are not owned and must outlive the fan-out.
  void Add(CompareSink* sink) {
    if (sink) all_.push_back(sink);
  }
  void BeginFolder(const ReportedEntry& folder) override {
    for (auto* s : all_) s->BeginFolder(folder);
  }
  void Entry(const ReportedEntry& entry) override {
    for (auto* s : all_) s->Entry(entry);
  }
  void EndFolder() override {
    for (auto* s : all_) s->EndFolder();
  }

 private:
  std::vector<CompareSink*> all_;
};

// The walk's own listing lines are not wanted: only its entry events reach the comparison, through
// WalkListing.
class NoLines : public LineSink {
 public:
  void Line(std::string_view) override {}
};

// The absolute path of `path` when it names a folder, else nothing.
std::optional<std::string> FolderAt(const std::string& path) {
  try {
    std::string absolute = platform::Absolute(path);
    // Opening throws when the path is not a folder that can be opened, and LATER is then read as a
    // snapshot instead.
    platform::Folder::Open(absolute);
    return absolute;
  } catch (const platform::SystemError&) {
    return std::nullopt;
  }
}

// Walks `root` into `compare`; returns the failure's message, or "".
std::string WalkInto(const std::string& root, const CompareCommand& command, TreeCompare& compare) {
  const FixedRunOptions options(command.options);
  NoLines lines;
  // Nothing here ever sets it, so the walk runs to its end unless it fails.
  int stopRequested = 0;
  WalkListing listing(compare, stopRequested);
  RunSetup setup{options, lines, [] {}, stopRequested, std::nullopt};
  RunListing run;
  run.rules = &command.rules;
  run.events = &listing;
  // Sizes and modified times are read so that each entry reaches the comparison with both.
  run.readSizes = true;
  run.readTimes = true;
  // A folder that cannot be entered is not compared; the comparison names it.
  run.unreadable = [](const std::string&, int) { return UnreadableFolder::Skip; };
  const RunOutcome outcome = RunTree(root, setup, run);
  // A failure inside the listing is reported ahead of the run's own outcome.
  if (listing.failure()) return *listing.failure();
  if (outcome.status == RunOutcome::Status::Abandoned) {
    return platform::DisplayText(outcome.path) + ": " + outcome.message;
  }
  return "";
}

}  // namespace

int RunCompare(const CompareCommand& command, int outFd, std::ostream& err) {
  std::optional<SnapshotReader> before;
  try {
    before.emplace(command.snapshot);
  } catch (const SnapshotError& e) {
    err << e.what() << "\n";
    return 2;
  }
  const std::optional<std::string> folder = FolderAt(command.later);
  std::optional<SnapshotReader> later;
  if (!folder) {
    try {
      later.emplace(command.later);
    } catch (const SnapshotError& e) {
      err << e.what() << "\n";
      return 2;
    }
  }
  // Without --output the text goes to outFd, which messages name "standard output".
  auto text = command.output ? std::make_unique<TextOutput>(*command.output)
                             : std::make_unique<TextOutput>(outFd, "standard output");
  if (text->Failed()) {
    err << text->Finish() << "\n";
    return 2;
  }
  std::optional<CompareJson> json;
  if (command.json) {
    json.emplace(*command.json);
    if (json->Failed()) {
      // Finish with empty counts serves here only to yield the message naming the file; the page
      // below is handled the same way.
      err << json->Finish({}) << "\n";
      return 2;
    }
  }
  std::optional<ComparePage> page;
  if (command.html) {
    page.emplace(*command.html, platform::DisplayText(command.snapshot) + " " +
                                    platform::FromUtf8("\xE2\x86\x92") + " " +
                                    platform::DisplayText(command.later));
    if (page->Failed()) {
      err << page->Finish({}) << "\n";
      return 2;
    }
  }
  const FixedRunOptions options(command.options);
  CompareText drawn(*text,
                    {options.VerticalGlyph(), options.SpaceGlyph(), options.BranchGlyph(),
                     options.HorizontalGlyph()},
                    options.SpacesForFolderLines());
  CompareFanOut sinks;
  sinks.Add(&drawn);
  if (json) sinks.Add(&*json);
  if (page) sinks.Add(&*page);
  // The callback writes one line to err for each folder that a side could not read.
  TreeCompare compare(*before, sinks, [&](const std::string& path) {
    err << "not compared: " << platform::DisplayText(path) << ": a side could not read it\n";
  });
  std::string failure;
  try {
    if (folder) {
      failure = WalkInto(*folder, command, compare);
    } else {
      later->ReadAll(compare);
    }
  } catch (const SnapshotError& e) {
    failure = e.what();
  }
  // A reader that stopped without an error, but before the comparison was done, still counts as a
  // failure.
  if (failure.empty() && !compare.Done()) failure = "the comparison ended early";
  if (!failure.empty()) {
    // The outputs are abandoned: an earlier file of the same name stays as it was.
    err << failure << "\n";
    // Returning here destroys the outputs without Finish, so an earlier file of the same name is
    // left as it was.
    return 2;
  }
  const CompareCounts& counts = compare.counts();
  text->Line(CompareSummaryLine(counts));
  // For example, 3 added and nothing uncompared gives 1, while any uncompared folder makes the
  // status 2 even with changes.
  int status = counts.Any() ? 1 : 0;
  if (counts.uncompared > 0) status = 2;
  if (json) {
    const std::string jsonFailure = json->Finish(counts);
    if (!jsonFailure.empty()) {
      err << jsonFailure << "\n";
      status = 2;
    }
  }
  if (page) {
    const std::string pageFailure = page->Finish(counts);
    if (!pageFailure.empty()) {
      err << pageFailure << "\n";
      status = 2;
    }
  }
  // The text is finished last, after the summary line has been written to it.
  const std::string textFailure = text->Finish();
  if (!textFailure.empty()) {
    err << textFailure << "\n";
    status = 2;
  }
  return status;
}

}  // namespace lister
