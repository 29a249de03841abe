// A walk that follows links to folders ends on a loop and still walks a folder once per way
// that reaches it.
#include "platform/way_down.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/error.h"
#include "platform/folder.h"
#include "tests/support/temp_tree.h"

namespace {

using platform::Folder;
using platform::WayDown;
using testing_support::TempTree;

// Paths are relative to the walk's root. entered gets each folder walked, with "" for the root,
// and loops gets each folder entry skipped because its way already holds it.
struct Seen {
  std::set<std::string> entered;
  std::set<std::string> loops;
};

void Walk(const Folder& folder, const std::string& rel, const WayDown::Ptr& way, Seen& seen) {
  seen.entered.insert(rel);
  for (const platform::Entry& entry : folder.List()) {
    if (!entry.IsFolder()) continue;
    const std::string path = rel.empty() ? entry.name : rel + "/" + entry.name;
    // The identity is taken with links followed, so a link back up, such as a/b/up to the root,
    // matches one already on the way.
    if (way->Holds(folder.Usage(entry.name, true).id)) {
      seen.loops.insert(path);
      continue;
    }
    const Folder child = folder.OpenChild(entry.name, folder.path() + "/" + entry.name, true);
    Walk(child, path, WayDown::Step(way, child.Identity()), seen);
  }
}

TEST(WayDown, ALoopEndsAndEachWayIsWalked) {
  TempTree t;
  t.folder("a/b").link("a/b/up", "../..").link("a/side", "b").link("self", ".");
  const Folder root = Folder::Open(t.root());
  Seen seen;
  Walk(root, "", WayDown::Step(nullptr, root.Identity()), seen);
  EXPECT_EQ(seen.entered, (std::set<std::string>{"", "a", "a/b", "a/side"}));
  // Trace: a/side reaches a/b by a second way and is walked again. From both, "up" leads to the
  // root, and "self" is the root itself, so these three end as loops.
  EXPECT_EQ(seen.loops, (std::set<std::string>{"a/b/up", "a/side/up", "self"}));
}

TEST(WayDown, ALinkIsEnteredOnlyWhenAskedTo) {
  TempTree t;
  t.folder("real").link("link", "real");
  const Folder root = Folder::Open(t.root());
  EXPECT_THROW(root.OpenChild("link", t.path("link")), platform::SystemError);
  // Only with the last argument set is the link followed, reaching the folder that real itself is.
  EXPECT_EQ(root.OpenChild("link", t.path("link"), true).Identity(), root.Usage("real", false).id);
}

}  // namespace
