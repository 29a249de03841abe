#include "lister/core/tree_run.h"

#include "lister/core/text_output.h"
#include "lister/core/tree_document.h"
#include "lister/core/tree_walk.h"
#include "platform/error.h"
#include "platform/text.h"

namespace lister {

void Stop(int& stopRequested) { stopRequested = -1; }

RunOutcome RunTree(const std::string& root, const RunSetup& setup, ReadAhead readAhead) {
  return RunTree(root, setup, RunListing{}, readAhead);
}

RunOutcome RunTree(const std::string& root, const RunSetup& setup, const RunListing& listing,
                   ReadAhead readAhead) {
  setup.stopRequested = 0;
  std::optional<TextOutput> document;
  if (setup.documentPath) {
    document.emplace(*setup.documentPath);
    document->Line(DocumentDeclarationLine());
    document->Line(kStylesheetLine);
    document->Line(kDocumentOpenLine);
  }
  setup.text.Line(platform::DisplayText(root));
  const std::size_t readers =
      readAhead == ReadAhead::On ? platform::WalkRules::DefaultWalkThreads() : 0;
  TreeWalk walk({setup.options, setup.text, document ? &*document : nullptr, setup.yield,
                 setup.stopRequested, readers, listing.rules, listing.events, listing.readSizes,
                 listing.unreadable, setup.progress});
  try {
    walk.WalkDir(root);
  } catch (const platform::SystemError& e) {
    // Destroying the document removes its twin, so the earlier file stays whole.
    return {RunOutcome::Status::Abandoned, platform::RunErrorText(e.error()), e.path()};
  }
  if (!document) return {};
  document->Line(kDocumentCloseLine);
  std::string failure = document->Finish();
  if (failure.empty()) return {};
  return {RunOutcome::Status::DocumentFailed, std::move(failure), {}};
}

}  // namespace lister
