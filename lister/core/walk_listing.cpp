/*
 * Turns each tree event into a listing entry for the listener as it comes, in walk order. Every
 * handler goes through Pass: once the listener throws a runtime_error, its message is kept, the
 * run's stop flag is set to -1, and later events are dropped. A time told by Modified belongs to
 * the next file or special entry only.
 */
#include "lister/core/walk_listing.h"

#include <stdexcept>

#include "lister/core/tree_document.h"

namespace lister {
namespace {

// The listing's type of a walk's entry that is not plain: the JSON outputs name both alike.
EntryType ListedTypeOf(platform::EntryType type) {
  // Matched by name; a type the listing cannot name becomes File.
  return EntryTypeNamed(EntryTypeName(type)).value_or(EntryType::File);
}

}  // namespace

template <typename F>
void WalkListing::Pass(F&& f) {
  if (failure_) return;
  try {
    f();
  } catch (const std::runtime_error& e) {
    failure_ = e.what();
    stopRequested_ = -1;
  }
}

void WalkListing::OpenFolder(std::string_view, std::string_view name) {
  Pass([&] {
    ListedEntry folder;
    folder.name = name;
    folder.type = EntryType::Directory;
    folder.folder = true;
    to_.BeginFolder(folder);
  });
}

void WalkListing::File(std::string_view name, std::optional<std::uint64_t> size) {
  Pass([&] {
    ListedEntry file;
    file.name = name;
    file.size = size;
    file.modified = modified_;
    to_.Entry(file);
  });
  // Cleared outside Pass, so a time never carries over to a later entry, even after a failure.
  modified_.reset();
}

void WalkListing::Special(std::string_view, std::string_view name, platform::EntryType type,
                          bool folder, std::optional<std::uint64_t> size) {
  Pass([&] {
    ListedEntry e;
    e.name = name;
    e.type = ListedTypeOf(type);
    // A link to a folder has no size and is opened and closed at once, as an empty folder.
    e.size = folder ? std::nullopt : size;
    e.modified = modified_;
    e.folder = folder;
    if (folder) {
      to_.BeginFolder(e);
      to_.EndFolder();
    } else {
      to_.Entry(e);
    }
  });
  modified_.reset();
}

void WalkListing::CloseFolder() {
  Pass([&] { to_.EndFolder(); });
}

void WalkListing::SkippedFolder(std::string_view, std::string_view name, int) {
  Pass([&] {
    ListedEntry folder;
    folder.name = name;
    folder.type = EntryType::Directory;
    folder.folder = true;
    // Opened and closed empty, flagged unread.
    folder.unread = true;
    to_.BeginFolder(folder);
    to_.EndFolder();
  });
}

}  // namespace lister
