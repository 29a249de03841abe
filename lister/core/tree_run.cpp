/*
 * Runs one tree listing and returns how it ended. It clears the stop flag, opens the document (in
 * a held folder or at a path), and writes its head lines through DocumentLines, which hands each
 * line to the file and then to the optional sink. With `--du`, a totals walk runs first and its
 * root total is added to the root line. TreeWalk then draws everything, and the close line and
 * Finish() complete the document. A folder that cannot be entered returns Abandoned before the
 * close line, so the document is never finished.
 */
#include "lister/core/tree_run.h"

#include "lister/core/document_file.h"
#include "lister/core/size_text.h"
#include "lister/core/text_output.h"
#include "lister/core/totals_pass.h"
#include "lister/core/tree_document.h"
#include "lister/core/tree_walk.h"
#include "platform/error.h"
#include "platform/text.h"

namespace lister {
namespace {

// The document's lines, for its file and for a sink that takes them too.
class DocumentLines : public LineSink {
 public:
  // Either pointer may be null; every call goes to the file first, then to the sink.
  DocumentLines(LineSink* file, LineSink* also) : file_(file), also_(also) {}
  void Line(std::string_view line) override {
    if (file_) file_->Line(line);
    if (also_) also_->Line(line);
  }
  void HeldLine(std::string_view lineAndEnd) override {
    if (file_) file_->HeldLine(lineAndEnd);
    if (also_) also_->HeldLine(lineAndEnd);
  }
  void Release() override {
    if (file_) file_->Release();
    if (also_) also_->Release();
  }

 private:
  LineSink* file_;
  LineSink* also_;
};

}  // namespace

// RunTree sets the flag back to 0 at its start, so a Stop between runs is forgotten.
void Stop(int& stopRequested) { stopRequested = -1; }

// With an empty RunListing there are no rules, no listeners and no totals, so any unreadable
// folder abandons the run.
RunOutcome RunTree(const std::string& root, const RunSetup& setup, ReadAhead readAhead) {
  return RunTree(root, setup, RunListing{}, readAhead);
}

RunOutcome RunTree(const std::string& root, const RunSetup& setup, const RunListing& listing,
                   ReadAhead readAhead) {
  setup.stopRequested = 0;
  std::optional<TextOutput> document;
  // A held folder wins over documentPath when both are set.
  if (setup.documentFolder) {
    document.emplace(*setup.documentFolder, kDocumentName);
    if (!setup.documentKeptAs.empty()) document->AlsoKeepAs(setup.documentKeptAs);
  } else if (setup.documentPath) {
    document.emplace(*setup.documentPath);
  }
  DocumentLines lines(document ? &*document : nullptr, setup.documentSink);
  const bool documented = document || setup.documentSink;
  if (documented) {
    lines.Line(DocumentDeclarationLine());
    lines.Line(kStylesheetLine);
    lines.Line(kDocumentOpenLine);
  }
  // Zero readers means each folder is read on this thread.
  const std::size_t readers =
      readAhead == ReadAhead::On ? platform::WalkRules::DefaultWalkThreads() : 0;
  FoundTotals totals;
  std::string rootLine = platform::DisplayText(root);
  try {
    if (listing.totals) {
      totals = WalkTotals(root, *listing.totals, listing.rules, readers, setup.stopRequested,
                          listing.order, listing.choices);
      // If the root total is, say, 4096 bytes, the line becomes "PATH(" + FormatSize(4096) + ")",
      // with no space before the bracket.
      if (!totals.byOrdinal.empty() && totals.byOrdinal.front() != kNoTotal) {
        rootLine.append("(").append(FormatSize(totals.byOrdinal.front())).append(")");
      }
    }
  } catch (const platform::SystemError& e) {
    // This returns before the root line is drawn; the unfinished document is destroyed.
    return {RunOutcome::Status::Abandoned, platform::RunErrorText(e.error()), e.path()};
  }
  setup.text.Line(rootLine);
  TreeWalk walk({setup.options, setup.text, documented ? &lines : nullptr, setup.yield,
                 setup.stopRequested, readers, listing.rules, listing.events, listing.readSizes,
                 listing.unreadable, setup.progress, setup.whileWaiting, listing.choices,
                 listing.unreadIgnoreFile, listing.totals ? &totals : nullptr, listing.order,
                 listing.readTimes});
  try {
    walk.WalkDir(root);
  } catch (const platform::SystemError& e) {
    // Destroying the document removes its twin, so the earlier file stays whole.
    return {RunOutcome::Status::Abandoned, platform::RunErrorText(e.error()), e.path()};
  }
  if (!documented) return {};
  lines.Line(kDocumentCloseLine);
  // A sink-only run gets the close line but has no file to finish.
  if (!document) return {};
  // An empty string means the file was put in place.
  std::string failure = document->Finish();
  if (failure.empty()) return {};
  return {RunOutcome::Status::DocumentFailed, std::move(failure), {}};
}

}  // namespace lister
