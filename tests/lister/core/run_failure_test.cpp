// Runs that meet failing systems: folders that cannot be entered or read, a tree document
// that cannot be written. Failures are injected through the platform seam or made real.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "lister/core/run_options.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/folder.h"
#include "tests/lister/run_support.h"
#include "tests/lister/xml_check.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using lister::FixedRunOptions;
using lister::RunOutcome;
using platform::Op;
using platform::ScopedFault;
using testing_support::ReadFile;
using testing_support::RunOn;
using testing_support::TempTree;

class RunFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    t.file("a.txt").file("sub/b.txt").file("sub/inner/c.txt").file("z.txt").folder("zz");
    t.file("out/tree.xml", "earlier document");
    doc = t.path("out/tree.xml");
  }
  // Names in the document's folder: the earlier file and no leftover twin.
  std::string OutFolder() const {
    std::string names;
    for (const auto& e : platform::Folder::Open(t.path("out")).List()) names += e.name + " ";
    return names;
  }
  TempTree t;
  std::string doc;
};

TEST_F(RunFailureTest, FolderThatCannotBeEnteredAbandonsTheRun) {
  ScopedFault fault([&](Op op, std::string_view path) {
    return op == Op::OpenFolder && path == t.path("sub/inner") ? EACCES : 0;
  });
  const auto result = RunOn(t.root(), FixedRunOptions(), doc);
  EXPECT_EQ(result.outcome.status, RunOutcome::Status::Abandoned);
  EXPECT_EQ(result.outcome.message, "File access denied");
  EXPECT_EQ(result.outcome.path, t.path("sub/inner"));
  // The lines drawn so far stay; nothing after the folder that failed.
  const std::string text = result.text;
  EXPECT_NE(text.find("b.txt\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "inner\r\n");
  EXPECT_EQ(result.document, "earlier document");
  EXPECT_EQ(OutFolder(), "tree.xml ");
}

TEST_F(RunFailureTest, ErrorCodesGiveTheirTexts) {
  const std::pair<int, std::string> cases[] = {{ENOENT, "File not found"},
                                               {ENOTDIR, "Invalid filename"},
                                               {ENAMETOOLONG, "Invalid filename"},
                                               {EMFILE, "Too many open files"},
                                               {ENFILE, "Too many open files"},
                                               {EACCES, "File access denied"},
                                               {EPERM, "File access denied"},
                                               {EIO, "I/O error 5"},
                                               {ELOOP, "I/O error 40"}};
  for (const auto& [err, text] : cases) {
    ScopedFault fault([&](Op op, std::string_view) { return op == Op::OpenFolder ? err : 0; });
    const auto result = RunOn(t.root(), FixedRunOptions(), doc);
    EXPECT_EQ(result.outcome.status, RunOutcome::Status::Abandoned);
    EXPECT_EQ(result.outcome.message, text) << err;
    EXPECT_EQ(result.text, t.root() + "\r\n");  // the root line only
  }
  EXPECT_EQ(ReadFile(doc), "earlier document");
}

TEST_F(RunFailureTest, RealFailuresOfTheRoot) {
  auto result = RunOn(t.path("missing"), FixedRunOptions(), doc);
  EXPECT_EQ(result.outcome.message, "File not found");
  result = RunOn(t.path("a.txt"), FixedRunOptions(), doc);
  EXPECT_EQ(result.outcome.message, "Invalid filename");
  EXPECT_EQ(ReadFile(doc), "earlier document");
}

TEST_F(RunFailureTest, UnprivilegedUserMeetsClosedAndUnreadableFolders) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  t.folder("ro/x").file("ro/f.txt");
  t.mode("ro", 0111);  // may be entered, not read: it simply lists nothing
  auto status = testing_support::RunUnprivileged([&] {
    const auto result = RunOn(t.root(), FixedRunOptions(), "");
    return result.outcome.status == RunOutcome::Status::Done &&
                   result.text.find("f.txt") == std::string::npos
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  t.mode("sub", 0700);  // owned by root: nobody may not enter it
  status = testing_support::RunUnprivileged([&] {
    const auto result = RunOn(t.root(), FixedRunOptions(), "");
    return result.outcome.message == "File access denied" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(RunFailureTest, FolderThatCannotBeListedYieldsNothingSilently) {
  ScopedFault fault([&](Op op, std::string_view path) {
    return op == Op::ListFolder && path == t.path("sub") ? EIO : 0;
  });
  const auto result = RunOn(t.root(), FixedRunOptions(), doc);
  EXPECT_EQ(result.outcome.status, RunOutcome::Status::Done);
  EXPECT_EQ(result.text.find("b.txt"), std::string::npos);
  EXPECT_NE(result.text.find("zz\r\n"), std::string::npos);
  EXPECT_NE(result.document.find("<Tree Text=\"" + t.path("sub") +
                                 " \" Expanded=\"true\"> \r\n"
                                 "</Tree>\r\n"),
            std::string::npos);
}

TEST_F(RunFailureTest, FolderDeletedDuringTheWalk) {
  // Deleted after its parent was listed, as it is about to be entered (whenever a reader comes
  // to it): the run is abandoned where the walk meets it, as for any folder that cannot be
  // entered.
  {
    ScopedFault fault([&](Op op, std::string_view path) {
      if (op == Op::OpenFolder && path == t.path("zz")) std::filesystem::remove_all(t.path("zz"));
      return 0;
    });
    const auto result = RunOn(t.root(), FixedRunOptions(), doc);
    EXPECT_EQ(result.outcome.status, RunOutcome::Status::Abandoned);
    EXPECT_EQ(result.outcome.message, "File not found");
    EXPECT_EQ(result.text.substr(result.text.size() - 4), "zz\r\n");
    EXPECT_EQ(ReadFile(doc), "earlier document");
  }
  // Deleted while open, just before it is listed: it reads as empty and the walk goes on.
  t.folder("zz");
  ScopedFault fault([&](Op op, std::string_view path) {
    if (op == Op::ListFolder && path == t.path("sub")) std::filesystem::remove_all(t.path("sub"));
    return 0;
  });
  const auto result = RunOn(t.root(), FixedRunOptions(), doc);
  EXPECT_EQ(result.outcome.status, RunOutcome::Status::Done);
  EXPECT_EQ(result.text.find("b.txt"), std::string::npos);
  EXPECT_NE(result.text.find("zz\r\n"), std::string::npos);
  EXPECT_NE(
      result.document.find("<Tree Text=\"" + t.path("sub") + " \" Expanded=\"true\"> \r\n</Tree>"),
      std::string::npos);
  EXPECT_TRUE(testing_support::IsWellFormedXml(result.document));
}

TEST_F(RunFailureTest, DocumentThatCannotBeWrittenIsReportedAndTheEarlierOneStays) {
  const std::pair<Op, int> cases[] = {
      {Op::CreateFile, EACCES}, {Op::WriteFile, ENOSPC}, {Op::RenameFile, EBUSY}};
  for (const auto& [failing, err] : cases) {
    ScopedFault fault([&](Op op, std::string_view) { return op == failing ? err : 0; });
    const auto result = RunOn(t.root(), FixedRunOptions(), doc);
    EXPECT_EQ(result.outcome.status, RunOutcome::Status::DocumentFailed);
    EXPECT_EQ(result.outcome.message,
              "Cannot create file \"" + doc + "\". " + platform::SystemMessage(err));
    EXPECT_NE(result.text.find("zz\r\n"), std::string::npos);  // the walk went on to the end
    EXPECT_EQ(result.document, "earlier document");
    EXPECT_EQ(OutFolder(), "tree.xml ");
  }
  const auto result = RunOn(t.root(), FixedRunOptions(), doc);
  EXPECT_EQ(result.outcome.status, RunOutcome::Status::Done);
  EXPECT_TRUE(testing_support::IsWellFormedXml(result.document));
}

}  // namespace
