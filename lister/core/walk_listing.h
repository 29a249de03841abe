#pragma once
// Today's walk as a listing for the comparison: the run's tree events turned into the listing's
// (a folder begins, its files, its subfolders, it ends), in the walk's order, as they come, so
// nothing is kept. Files carry their times when the run reads them; links, FIFOs, sockets and
// devices their kinds (a link to a folder among the folders, as a snapshot lists it). A failure of
// the listener (the snapshot on the other side turning out bad) stops the run and is kept for the
// caller.
#include <optional>
#include <string>

#include "lister/core/listed_entry.h"
#include "lister/core/tree_events.h"

namespace lister {

class WalkListing : public TreeEvents {
 public:
  /// Hands the events on to `to`; `stopRequested` is the run's flag, set when `to` fails.
  WalkListing(ListingEvents& to, int& stopRequested) : to_(to), stopRequested_(stopRequested) {}

  void OpenFolder(std::string_view path, std::string_view name) override;
  void File(std::string_view name, std::optional<std::uint64_t> size) override;
  void CloseFolder() override;
  void SkippedFolder(std::string_view path, std::string_view name, int error) override;
  void Modified(std::int64_t seconds) override { modified_ = seconds; }
  void Special(std::string_view path, std::string_view name, platform::EntryType type, bool folder,
               std::optional<std::uint64_t> size) override;

  /// The message of the failure that stopped the run, if one did.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  template <typename F>
  void Pass(F&& f);

  ListingEvents& to_;
  int& stopRequested_;
  std::optional<std::string> failure_;
  std::optional<std::int64_t> modified_;  // told for the next entry
};

}  // namespace lister
