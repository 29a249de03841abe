#pragma once
// `--compare SNAPSHOT LATER` from start to end: the earlier snapshot against a second snapshot,
// or against folder LATER walked now, reported as a text tree and, when asked, as JSON.
#include <optional>
#include <ostream>
#include <string>

#include "lister/core/listing_rules.h"
#include "lister/core/run_options.h"

namespace lister {

struct CompareCommand {
  std::string snapshot;               // the earlier listing
  std::string later;                  // a second snapshot, or a folder to walk
  OptionValues options;               // the glyphs, the boxes; for a walk also the mask
  ListingRules rules;                 // for a walk: --exclude, --max-depth
  std::optional<std::string> output;  // the text report's file; none: `outFd`
  std::optional<std::string> json;    // the JSON report's file; none: no JSON
  std::optional<std::string> html;    // the report's page; none: no page
};

/// Runs `command`: the text report to `outFd` (or --output), its last line the summary; the
/// JSON to --json, the page to --html. Messages go to `err`, one per line. Returns the exit status
/// as diff's: 0 nothing changed, 1 something did, 2 trouble (a snapshot that cannot be read, is not
/// one of ours or is of a newer version, an output that cannot be written, a folder that either
/// side could not read), each named in its message.
int RunCompare(const CompareCommand& command, int outFd, std::ostream& err);

}  // namespace lister
