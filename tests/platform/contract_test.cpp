// What every backend of the platform keeps alike. Compiled into the POSIX tests and, by the
// cross build, into the Windows ones; what differs (error codes, the fault seam's codes,
// devices, rights) is tested beside each backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_writer.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "tests/support/temp_tree.h"

namespace {

using platform::FileWriter;
using platform::Folder;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

// The folder's entries as the backend lists them, so a twin would show on either system.
Strings Listed(const std::string& folder) {
  Strings names;
  for (const auto& entry : Folder::Open(folder).List()) names.push_back(entry.name);
  return names;
}

std::string Lines(std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(FileWriter, RewritesAnEarlierFileWhole) {
  TempTree t;
  t.file("out.txt", "a much longer earlier content");
  platform::WriteWholeFile(t.path("out.txt"), "new");
  EXPECT_EQ(ReadFile(t.path("out.txt")), "new");
  EXPECT_EQ(Listed(t.root()), Strings{"out.txt"});
}

TEST(FileWriter, WritesLargeContentWhole) {
  TempTree t;
  const std::string big = Lines(3000000);
  {
    FileWriter w(t.path("big"));
    for (std::size_t pos = 0; pos < big.size(); pos += 1000)
      w.Write(std::string_view(big).substr(pos, 1000));
    w.Write(std::string(300000, 'x'));  // larger than one block in a single call
    w.Commit();
  }
  EXPECT_EQ(ReadFile(t.path("big")), big + std::string(300000, 'x'));
  EXPECT_EQ(Listed(t.root()), Strings{"big"});  // no twin left behind
}

TEST(FileWriter, AnAbandonedWriteKeepsTheEarlierFile) {
  TempTree t;
  t.file("tree.xml", "earlier");
  {
    FileWriter w(t.path("tree.xml"));
    w.Write(Lines(600000));
  }
  EXPECT_EQ(ReadFile(t.path("tree.xml")), "earlier");
  EXPECT_EQ(Listed(t.root()), Strings{"tree.xml"});
}

// The name exists from the start (a listing meanwhile holds it, beside the twin where the system
// has no unnamed files); the content comes at Commit. A file made here that never got its
// content goes again; an earlier file is never touched.
TEST(FileWriter, PresentAtOnceShowsTheNameAndTakesItBackOnFailure) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier file" : "no earlier file");
    for (const bool commit : {true, false}) {
      TempTree t;
      if (earlier) t.file("list.txt", "earlier");
      {
        FileWriter w(t.path("list.txt"), FileWriter::Presence::AtOnce);
        EXPECT_THAT(Listed(t.root()), testing::Contains("list.txt"));
        EXPECT_EQ(ReadFile(t.path("list.txt")), earlier ? "earlier" : "");
        w.Write("new");
        if (commit) w.Commit();
      }
      if (commit) {
        EXPECT_EQ(ReadFile(t.path("list.txt")), "new");
        EXPECT_EQ(Listed(t.root()), Strings{"list.txt"});
      } else {
        EXPECT_EQ(Listed(t.root()), earlier ? Strings{"list.txt"} : Strings{});
        if (earlier) {
          EXPECT_EQ(ReadFile(t.path("list.txt")), "earlier");
        }
      }
    }
  }
}

TEST(Folder, ListsRepeatedlyFromTheStart) {
  TempTree t;
  t.file("x").file("y");
  const auto folder = Folder::Open(t.root());
  EXPECT_EQ(folder.List().size(), 2u);
  EXPECT_EQ(folder.List().size(), 2u);
}

}  // namespace
