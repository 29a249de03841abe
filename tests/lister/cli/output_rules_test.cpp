// Where the command line's outputs go and what a failure leaves: devices and FIFOs are written
// in place, files are replaced only when whole, and a full disk keeps the earlier file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>

#include "lister/cli/command_line.h"
#include "lister/page/stylesheet.h"
#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/paths.h"
#include "tests/lister/run_support.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Invoke;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

// A tree whose text is about 400 KiB and whose document is larger still.
void MakeWideTree(TempTree& t, const std::string& root) {
  for (int i = 0; i < 5000; ++i)
    t.file(root + "/" + std::to_string(i) + std::string(60, 'n') + ".txt");
}

// Each output, in turn, into a full 256 KiB disk that holds its earlier file: the run fails
// with the file's name, the earlier file stays byte for byte, and nothing else is left there.
TEST(OutputRules, FullDiskKeepsTheEarlierFileOfEveryOutput) {
  TempTree t;
  MakeWideTree(t, "r");
  t.folder("disk");
  testing_support::SmallDisk disk(t.path("disk"), 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  for (const std::string option : {"--output", "--xml", "--html"}) {
    SCOPED_TRACE(option);
    const std::string target = t.path("disk/earlier");
    platform::WriteWholeFile(target, "earlier content\r\n");
    const auto run = Invoke(t, {"--print", t.path("r"), option, target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ramivue: cannot write " + target + ": " + platform::SystemMessage(ENOSPC) + "\n");
    EXPECT_EQ(ReadFile(target), "earlier content\r\n");
    EXPECT_EQ(Names(t.path("disk")), Strings{"earlier"});
  }
  // The stylesheet is only written when missing; a disk too full for it leaves none.
  platform::WriteWholeFile(t.path("disk/filler"), std::string(250 * 1024, 'f'));
  EXPECT_THROW(lister::EnsureStylesheet(t.path("disk")), platform::SystemError);
  EXPECT_EQ(Names(t.path("disk")), (Strings{"earlier", "filler"}));
}

// A device node or a FIFO named as an output is written into and stays what it is.
TEST(OutputRules, DevicesAndFifosAreWrittenInPlace) {
  TempTree t;
  t.file("r/a.txt", "1").file("r/s/b.txt").folder("o");
  const auto expected =
      testing_support::RunOn(t.path("r"), lister::FixedRunOptions(), t.path("x.xml"));
  for (const std::string option : {"--output", "--xml", "--html"}) {
    SCOPED_TRACE(option);
    testing_support::MakeSpecialFiles(t.path("o"));
    auto read = std::async(std::launch::async, [&] { return ReadFile(t.path("o/fifo")); });
    const auto toFifo = Invoke(t, {"--print", t.path("r"), option, t.path("o/fifo")});
    const std::string got = read.get();
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    if (option == "--output") {
      EXPECT_EQ(got, expected.text);
    } else if (option == "--xml") {
      EXPECT_EQ(got, expected.document);
    } else {
      EXPECT_NE(got.find("<html"), std::string::npos);
    }
    const auto toNull = Invoke(t, {"--print", t.path("r"), option, t.path("o/null")});
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    EXPECT_EQ(testing_support::FileKind(t.path("o/null")), "character device");
    EXPECT_EQ(testing_support::FileKind(t.path("o/fifo")), "fifo");
    EXPECT_EQ(Names(t.path("o")), (Strings{"fifo", "null"}));
    unlink(t.path("o/null").c_str());
    unlink(t.path("o/fifo").c_str());
  }
}

// Outputs written into the listed folder itself: the listing shows an earlier file by its
// name, never a twin, so two runs give the same bytes.
TEST(OutputRules, OutputsInTheListedFolderNeverListATwin) {
  TempTree t;
  MakeWideTree(t, "r");
  t.file("r/tree.xml", "earlier").file("r/out.txt", "earlier");
  const std::string before = platform::CurrentFolder();
  platform::SetCurrentFolder(t.path("r"));
  const Strings args = {"--print", ".", "--xml", "./tree.xml", "--output", "./out.txt"};
  const auto first = Invoke(t, args);
  const std::string firstText = ReadFile(t.path("r/out.txt"));
  const auto second = Invoke(t, args);
  platform::SetCurrentFolder(before);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(ReadFile(t.path("r/out.txt")), firstText);
  EXPECT_EQ(firstText.find(".tmp"), std::string::npos);
  EXPECT_NE(firstText.find("\xE2\x94\x80out.txt\r\n"), std::string::npos);
  EXPECT_NE(firstText.find("\xE2\x94\x80tree.xml\r\n"), std::string::npos);
  EXPECT_EQ(Names(t.path("r")).size(), 5002u);
}

TEST(OutputRules, ReplacedOutputsKeepTheirMode) {
  TempTree t;
  t.file("r/a.txt").file("o/t.txt", "old").file("o/t.xml", "old").file("o/t.html", "old");
  const std::pair<const char*, unsigned> modes[] = {
      {"o/t.txt", 0600}, {"o/t.xml", 0640}, {"o/t.html", 0604}};
  for (const auto& [name, mode] : modes) t.mode(name, mode);
  const auto run = Invoke(t, {"--print", t.path("r"), "--output", t.path("o/t.txt"), "--xml",
                              t.path("o/t.xml"), "--html", t.path("o/t.html")});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const auto& [name, mode] : modes) {
    struct stat st {};
    ASSERT_EQ(stat(t.path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
    EXPECT_NE(ReadFile(t.path(name)), "old") << name;
  }
}

}  // namespace
