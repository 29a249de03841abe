// Runs that read their folders on a pool of threads, against runs that read each folder when
// the walk reaches it, and lines drawn ahead on those threads against lines drawn in order:
// the same lines, document, failures and stops, byte for byte.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "lister/core/run_options.h"
#include "lister/core/tree_run.h"
#include "platform/fault.h"
#include "platform/walk.h"
#include "tests/lister/run_support.h"
#include "tests/lister/xml_check.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using lister::FixedRunOptions;
using lister::OptionValues;
using lister::ReadAhead;
using lister::RunOutcome;
using platform::Op;
using testing_support::ChangingOptions;
using testing_support::RunOn;
using testing_support::RunResult;
using testing_support::TempTree;

// Entries in a folder of /proc/self: "fd" gives the open descriptors, "task" the threads.
int CountIn(const char* folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

void CreateFiles(const std::string& folder, int count) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < count; ++i)
    close(openat(fd, ("n" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
  close(fd);
}

// More folders and entries than may be read ahead at once, with every kind of entry the walk
// treats apart: hidden files and folders, links, odd and wide names, sizes, nested chains.
class ReadAheadTest : public testing::Test {
 protected:
  // Made once: forty thousand files take a while to create and remove.
  static void SetUpTestSuite() {
    tree = new TempTree;
    TempTree& t = *tree;
    t.file("a.txt", "12345").file("B&<>\".txt", "x").sized("big.bin", 5ull << 30);
    t.file(".hidden.txt").file(".hiddendir/x.txt").file("\u56FE\u7247/\u6587\u4EF6.txt", "abc");
    t.link("link", "d0").link("broken", "nowhere");
    for (int i = 0; i < 100; ++i) {
      const std::string d = "d" + std::to_string(i);
      t.sized(d + "/f" + std::to_string(i) + ".txt", 100u * i).file(d + "/s/g.dat");
      if (i % 10 == 0) t.file(d + "/s/t/u/deep.txt");
    }
    t.folder("wide1").folder("wide2");
    CreateFiles(t.path("wide1"), 17000);
    CreateFiles(t.path("wide2"), 17000);
  }
  static void TearDownTestSuite() { delete tree; }
  void SetUp() override { doc = out.path("tree.xml"); }

  RunResult Run(const lister::RunOptions& options, ReadAhead mode,
                const std::function<void(const std::string&, int&)>& onYield = {}) {
    return RunOn(t.root(), options, doc, onYield, mode);
  }

  static void ExpectSame(const RunResult& inStep, const RunResult& ahead) {
    EXPECT_EQ(ahead.outcome.status, inStep.outcome.status);
    EXPECT_EQ(ahead.outcome.message, inStep.outcome.message);
    EXPECT_TRUE(ahead.text == inStep.text) << "text trees differ";
    EXPECT_TRUE(ahead.document == inStep.document) << "documents differ";
  }

  static TempTree* tree;
  const TempTree& t = *tree;
  TempTree out;  // outside the walked tree
  std::string doc;
};

TempTree* ReadAheadTest::tree = nullptr;

TEST_F(ReadAheadTest, SameTextAndDocumentForEveryOption) {
  OptionValues glyphs;
  glyphs.vertical = "\u2502";
  glyphs.space = "..";
  glyphs.branch = "";
  const auto with = [](auto change) {
    OptionValues v;
    change(v);
    return v;
  };
  const OptionValues cases[] = {
      {},
      with([](OptionValues& v) { v.showSize = true; }),
      with([](OptionValues& v) { v.hideFiles = true; }),
      with([](OptionValues& v) { v.spacesForFolderLines = v.showSize = true; }),
      with([](OptionValues& v) { v.mask = "*.TXT", v.showSize = true; }),
      glyphs,
  };
  for (const auto& values : cases) {
    const ChangingOptions inOrder(values);
    const auto inStep = Run(inOrder, ReadAhead::Off);
    ASSERT_EQ(inStep.outcome.status, RunOutcome::Status::Done);
    ASSERT_TRUE(testing_support::IsWellFormedXml(inStep.document));
    ExpectSame(inStep, Run(inOrder, ReadAhead::On));
    // Drawn ahead on the reading threads, and by the run itself when it reads in step.
    const FixedRunOptions fixed(values);
    ExpectSame(inStep, Run(fixed, ReadAhead::On));
    ExpectSame(inStep, Run(fixed, ReadAhead::Off));
  }
  // The fixture shows what it should: sizes, wide names, folders below the wide ones.
  OptionValues sized;
  sized.showSize = true;
  const auto run = Run(FixedRunOptions(sized), ReadAhead::On);
  EXPECT_NE(run.text.find("big.bin(5242880k)\r\n"), std::string::npos);
  EXPECT_NE(run.text.find("\u6587\u4EF6.txt(3b)\r\n"), std::string::npos);
  EXPECT_NE(run.text.find("n16999(0b)\r\n"), std::string::npos);
  EXPECT_EQ(run.text.find("x.txt"), std::string::npos);
}

TEST_F(ReadAheadTest, OptionsChangedDuringTheRunApplyFromThatMomentOn) {
  // The changes come at fixed yields, so both runs meet them at the same lines. Sizes switched
  // on after a folder was read ahead without them are fetched when they are drawn.
  const auto runWithChanges = [&](ReadAhead mode) {
    ChangingOptions options;
    int yields = 0;
    auto result = Run(options, mode, [&](const std::string&, int&) {
      switch (++yields) {
        case 40: options.values.showSize = true; break;
        case 200: options.values.hideFiles = true; break;
        case 260: options.values.hideFiles = false, options.values.vertical = "!"; break;
        case 5000: options.values.showSize = false; break;
        case 25000: options.values.showSize = true, options.values.mask = "n1*"; break;
        default: break;
      }
    });
    EXPECT_GT(yields, 25000);
    return result;
  };
  const auto inStep = runWithChanges(ReadAhead::Off);
  const auto ahead = runWithChanges(ReadAhead::On);
  ExpectSame(inStep, ahead);
  EXPECT_NE(ahead.text.find("(0b)\r\n"), std::string::npos);
  EXPECT_NE(ahead.text.find("!"), std::string::npos);
  EXPECT_NE(ahead.text, Run(FixedRunOptions(), ReadAhead::On).text);
}

TEST_F(ReadAheadTest, InjectedFailuresComeWhereTheWalkMeetsThem) {
  const std::tuple<Op, std::string, int> cases[] = {
      {Op::OpenFolder, "d57/s", EACCES},     {Op::OpenFolder, "wide2", ENOENT},
      {Op::OpenFolder, "d90/s/t/u", EMFILE}, {Op::OpenFolder, "", ENOTDIR},
      {Op::ListFolder, "d30", EIO},          {Op::ListFolder, "wide1", EIO},
      {Op::ListFolder, "", EACCES},
  };
  OptionValues sized;
  sized.showSize = true;
  const FixedRunOptions options(sized);
  for (const auto& [op, rel, err] : cases) {
    // Asked from the reading thread when forced: the hook only reads.
    platform::ScopedFault fault(
        [&, op = op, err = err, target = t.path(rel)](Op asked, std::string_view path) {
          return asked == op && path == target ? err : 0;
        });
    const auto inStep = Run(options, ReadAhead::Off);
    SCOPED_TRACE(rel + " " + inStep.outcome.message);
    ExpectSame(inStep, Run(options, ReadAhead::On));
  }
}

TEST_F(ReadAheadTest, AFaultHookSeesTheCallsUsersRunFromTheReadingThreads) {
  // No engine of its own under a hook: the same calls as in step, asked from the readers.
  struct Calls {
    std::multiset<std::pair<Op, std::string>> calls;
    std::size_t fromOtherThreads = 0;
  };
  const auto callsOf = [&](ReadAhead mode) {
    std::mutex lock;
    Calls seen;
    const auto runThread = std::this_thread::get_id();
    int fromRunThread = 0;
    platform::ScopedFault fault([&](Op op, std::string_view path) {
      bool pause = false;
      {
        const std::lock_guard<std::mutex> guard(lock);
        if (op == Op::OpenFolder || op == Op::ListFolder) {
          seen.calls.insert({op, std::string(path)});
          if (std::this_thread::get_id() != runThread) ++seen.fromOtherThreads;
        }
        // The run's thread waits once past the root, so that the readers get folders to read
        // even on a busy machine.
        pause = std::this_thread::get_id() == runThread && ++fromRunThread == 3;
      }
      if (pause && mode == ReadAhead::On)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return 0;
    });
    EXPECT_EQ(Run(FixedRunOptions(), mode).outcome.status, RunOutcome::Status::Done);
    return seen;
  };
  const Calls inStep = callsOf(ReadAhead::Off);
  const Calls ahead = callsOf(ReadAhead::On);
  ASSERT_GT(inStep.calls.size(), 200u);
  EXPECT_EQ(inStep.fromOtherThreads, 0u);
  EXPECT_GT(ahead.fromOtherThreads, 0u);
  EXPECT_TRUE(ahead.calls == inStep.calls);
}

TEST_F(ReadAheadTest, RealFailuresAheadAsUnprivilegedUser) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  tree->mode("d20", 0111);    // may be entered, not read: lists nothing
  tree->mode("d42/s", 0700);  // owned by root: nobody may not enter it
  const int status = testing_support::RunUnprivileged([&] {
    OptionValues sized;
    sized.showSize = true;
    const FixedRunOptions options(sized);
    const auto inStep = RunOn(t.root(), options, "", {}, ReadAhead::Off);
    const auto ahead = RunOn(t.root(), options, "", {}, ReadAhead::On);
    if (inStep.outcome.message != "File access denied") return 1;
    if (inStep.text.find("|d20\r\n") == std::string::npos) return 2;
    return ahead.text == inStep.text && ahead.outcome.message == inStep.outcome.message ? 0 : 3;
  });
  tree->mode("d20", 0755).mode("d42/s", 0755);
  EXPECT_EQ(status, 0);
}

TEST(ReadAheadHelper, AFolderTheHelperCannotEnterEndsTheRunWhereTheWalkMeetsIt) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  // "b" and "c" are later children of the root, so the helper reader enters them ahead.
  TempTree t;
  t.file("a/1.txt").file("b/2.txt").file("c/3.txt").file("c/d/4.txt").mode("b", 0700);
  const int status = testing_support::RunUnprivileged([&] {
    const auto inStep = RunOn(t.root(), FixedRunOptions(), "", {}, ReadAhead::Off);
    const auto ahead = RunOn(t.root(), FixedRunOptions(), "", {}, ReadAhead::On);
    if (inStep.outcome.message != "File access denied") return 1;
    if (inStep.outcome.path != t.path("b")) return 2;
    return ahead.text == inStep.text && ahead.outcome.path == inStep.outcome.path ? 0 : 3;
  });
  t.mode("b", 0755);
  EXPECT_EQ(status, 0);
}

TEST_F(ReadAheadTest, StopWithTheReaderBusyEndsAsInStepAndLeavesNoThread) {
  const int threads = CountIn("/proc/self/task");
  // The first yield comes before most folders are read; the later ones in the wide folders,
  // with the reader waiting for room or reading sizes.
  for (const int at : {1, 37, 300, 12000, 33000}) {
    for (const bool sizes : {false, true}) {
      OptionValues values;
      values.showSize = sizes;
      const FixedRunOptions options(values);
      const auto run = [&](ReadAhead mode) {
        int yields = 0;
        return Run(options, mode, [&](const std::string&, int& stop) {
          if (++yields == at) stop = -1;
        });
      };
      const auto inStep = run(ReadAhead::Off);
      const auto ahead = run(ReadAhead::On);
      SCOPED_TRACE(at);
      ExpectSame(inStep, ahead);
      EXPECT_TRUE(testing_support::IsWellFormedXml(ahead.document));
      EXPECT_EQ(CountIn("/proc/self/task"), threads);
    }
  }
}

TEST_F(ReadAheadTest, AnExceptionFromASinkJoinsTheReader) {
  class FailingSink : public lister::LineSink {
   public:
    void Line(std::string_view) override {
      if (++lines == 150) throw std::runtime_error("sink failed");
    }
    int lines = 0;
  };
  const int threads = CountIn("/proc/self/task");
  const int descriptors = CountIn("/proc/self/fd");
  FailingSink sink;
  int stop = 0;
  const FixedRunOptions options;
  EXPECT_THROW(lister::RunTree(t.root(), {options, sink, [] {}, stop, doc}, ReadAhead::On),
               std::runtime_error);
  EXPECT_EQ(CountIn("/proc/self/task"), threads);
  EXPECT_EQ(CountIn("/proc/self/fd"), descriptors);
  EXPECT_FALSE(std::filesystem::exists(doc));
}

TEST_F(ReadAheadTest, DescriptorsStayBounded) {
  // Whatever the width of the tree: the walk's budget and what each reader holds in its call.
  const auto mostOpen = [&](const lister::RunOptions& options, ReadAhead mode) {
    int most = 0;
    Run(options, mode,
        [&](const std::string&, int&) { most = std::max(most, CountIn("/proc/self/fd")); });
    return most;
  };
  const platform::WalkRules rules;
  const int bound = static_cast<int>(rules.maxOpen + 2 * rules.MostReaders());
  const int inStep = mostOpen(FixedRunOptions(), ReadAhead::Off);
  EXPECT_LE(mostOpen(FixedRunOptions(), ReadAhead::On), inStep + bound);
  // Folders read without their sizes keep their descriptor until the run draws their files.
  EXPECT_LE(mostOpen(ChangingOptions(), ReadAhead::On), inStep + bound);
}

}  // namespace
