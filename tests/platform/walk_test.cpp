// The walk with its pool of readers against the same walk in step (no readers): the same
// folders in the same order with the same entries, decisions, sizes and failures, within its
// bounds, on small hostile trees and on deep ones.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "platform/walk.h"
#include "platform/walk_steps.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_tree.h"

namespace {

using platform::Visit;
using platform::WalkFolder;
using platform::WalkRules;
using platform::WalkSizes;
using testing_support::TempTree;

// How a walk was run: its transcript, one line per folder and one per entry.
struct Walked {
  std::string text;
  std::size_t folders = 0;
  std::size_t mostOpen = 0;
};

const char* KindMark(platform::EntryKind kind) {
  switch (kind) {
    case platform::EntryKind::File: return "";
    case platform::EntryKind::Folder: return "/";
    case platform::EntryKind::FolderLink: return "@";
  }
  return "?";
}

const char* VisitMark(Visit v) {
  switch (v) {
    case Visit::Skip: return " skip";
    case Visit::Show: return "";
    case Visit::Enter: return " enter";
  }
  return "?";
}

// What the tests make of each folder on the reading threads: its path.
struct PathMade {
  std::string path;
  void Clear() { path.clear(); }
  std::size_t Bytes() const { return path.capacity(); }
};
using Steps = platform::WalkSteps<PathMade>;

// Consumes the walk's steps and writes what each one says. `each` runs at each folder's
// beginning; `make` makes its state (else its path).
Walked WalkAll(const std::string& root, WalkRules rules,
               const std::function<void(Steps&, const WalkFolder&, const PathMade*)>& each = {},
               Steps::Make make = {}) {
  const bool sized = rules.sizes != WalkSizes::Never;
  if (!make) make = [](const WalkFolder& f, PathMade& made) { made.path = f.path; };
  Walked out;
  Steps steps(platform::Folder::Open(root), std::move(rules), std::move(make));
  Steps::Step step;
  std::string name = ".";   // of the folder whose steps come next
  std::string path = root;  // its path
  while (steps.Next(step)) {
    const WalkFolder& folder = *step.folder;
    switch (step.kind) {
      case platform::WalkStep::Begin:
        ++out.folders;
        if (steps.Path() != path) throw std::logic_error("out of order at " + path);
        out.text += "[" + std::to_string(step.Depth()) + "] " + name;
        if (folder.error) out.text += " unread " + std::to_string(folder.error);
        out.text += "\n";
        if (each) each(steps, folder, step.made);
        break;
      case platform::WalkStep::NotEntered:
        ++out.folders;
        if (folder.path != path) throw std::logic_error("out of order at " + path);
        out.text += "[" + std::to_string(folder.depth) + "] " + name + " unentered " +
                    std::to_string(folder.error) + "\n";
        if (step.made) throw std::logic_error("a folder not entered with a state");
        break;
      case platform::WalkStep::Entry: {
        const auto& e = step.entry();
        out.text += "  " + e.name + KindMark(e.kind) + VisitMark(step.visit());
        if (sized && !e.IsFolder()) out.text += " " + std::to_string(folder.Size(step.index));
        out.text += "\n";
        name = e.name;
        path = platform::Join(steps.Path(), e.name);
        break;
      }
      case platform::WalkStep::End: out.text += "  end\n"; break;
    }
  }
  out.mostOpen = steps.MostOpen();
  return out;
}

WalkRules Rules(std::size_t threads, WalkSizes sizes = WalkSizes::Never) {
  WalkRules rules;
  rules.threads = threads;
  rules.sizes = sizes;
  // Hidden folders are left out, as one of the programs does.
  rules.visit = [](const platform::Entry& e, const platform::WalkPlace&) {
    if (e.IsFolder() && e.hidden) return Visit::Skip;
    return e.kind == platform::EntryKind::Folder ? Visit::Enter : Visit::Show;
  };
  return rules;
}

// Small limits make every bound bite on a small tree.
WalkRules Tight(std::size_t threads, WalkSizes sizes = WalkSizes::Never) {
  WalkRules rules = Rules(threads, sizes);
  rules.maxAhead = 3;
  rules.maxAheadEntries = 8;
  rules.maxOpen = 4;
  return rules;
}

void MakeHostile(TempTree& t) {
  t.file("a.txt", "12345").file("B.txt", "x").sized("big.bin", 5ull << 30);
  t.file(".hidden.txt").file(".hiddendir/x.txt").file("\u56FE\u7247/\u6587\u4EF6.txt", "abc");
  t.file("line\nfeed/in.txt").file("bad\xff/in.txt", "12");
  t.link("link", "d0").link("broken", "nowhere").link("d1/up", "..");
  for (int i = 0; i < 30; ++i) {
    const std::string d = "d" + std::to_string(i);
    t.sized(d + "/f" + std::to_string(i) + ".txt", 100u * i).file(d + "/s/g.dat");
    if (i % 7 == 0) t.file(d + "/s/t/u/deep.txt").folder(d + "/empty");
  }
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("w" + std::to_string(i));
  t.folder("wide");
  testing_support::MakeFiles(t.path("wide"), names);
}

TEST(Walk, ReadersGiveTheWalkInStepWhateverTheirNumberAndLimits) {
  TempTree t;
  MakeHostile(t);
  const Walked inStep = WalkAll(t.root(), Rules(0, WalkSizes::Always));
  // The fixture shows what it should: every kind of entry and the folders below the wide one.
  EXPECT_NE(inStep.text.find("  .hiddendir/ skip\n"), std::string::npos);
  EXPECT_NE(inStep.text.find("  link@\n"), std::string::npos);
  EXPECT_NE(inStep.text.find("  big.bin 5368709120\n"), std::string::npos);
  EXPECT_NE(inStep.text.find("[4] u\n"), std::string::npos);
  EXPECT_EQ(inStep.text.find("x.txt"), std::string::npos);
  for (const std::size_t threads : {1, 2, 8, 32}) {
    for (const bool tight : {false, true}) {
      for (const WalkSizes sizes : {WalkSizes::Never, WalkSizes::Hint, WalkSizes::Always}) {
        WalkRules rules = tight ? Tight(threads, sizes) : Rules(threads, sizes);
        rules.sizesWanted = threads % 2 == 0;
        const Walked ahead = WalkAll(t.root(), std::move(rules));
        const Walked reference = sizes == WalkSizes::Never ? WalkAll(t.root(), Rules(0)) : inStep;
        EXPECT_TRUE(ahead.text == reference.text) << threads << " threads, tight " << tight << ":\n"
                                                  << ahead.text;
      }
    }
  }
}

// The walk's choices, made on the reading threads (ignore rules shared down the tree, the way
// down for loops), give the walk in step whatever the readers and limits.
TEST(Walk, ChoicesGiveTheWalkInStepWhateverTheReaders) {
  TempTree t;
  t.folder(".git").file(".gitignore", "*.log\n/d1/\n").file("d0/a.log").file("d0/a.txt");
  t.file("d0/.gitignore", "!a.log\ns/\n").file("d0/s/x.txt").file("d1/y.txt");
  for (int i = 2; i < 12; ++i) t.file("d" + std::to_string(i) + "/k/z.log");
  t.link("d2/k/loop", "../..").link("d3/to0", "../d0").link("d4/self", ".");
  const auto choices = [](WalkRules rules) {
    rules.choices.gitignore = true;
    rules.choices.follow = true;
    rules.choices.oneFileSystem = true;
    return rules;
  };
  const Walked inStep = WalkAll(t.root(), choices(Rules(0)));
  EXPECT_NE(inStep.text.find("  a.log\n"), std::string::npos) << inStep.text;  // kept again
  EXPECT_EQ(inStep.text.find("z.log\n"), std::string::npos) << inStep.text;    // all skipped
  EXPECT_NE(inStep.text.find("  d1/ skip\n"), std::string::npos) << inStep.text;
  EXPECT_NE(inStep.text.find("  s/ skip\n"), std::string::npos) << inStep.text;
  EXPECT_NE(inStep.text.find("  loop@\n"), std::string::npos) << inStep.text;  // shown only
  EXPECT_NE(inStep.text.find("  self@\n"), std::string::npos) << inStep.text;
  EXPECT_NE(inStep.text.find("  to0@ enter\n"), std::string::npos) << inStep.text;
  for (const std::size_t threads : {1, 4, 16}) {
    for (const bool tight : {false, true}) {
      const Walked ahead = WalkAll(t.root(), choices(tight ? Tight(threads) : Rules(threads)));
      EXPECT_TRUE(ahead.text == inStep.text) << threads << " threads:\n" << ahead.text;
    }
  }
}

TEST(Walk, SizesAreRightWhenTheHintChangesDuringTheWalk) {
  TempTree t;
  MakeHostile(t);
  const Walked reference = WalkAll(t.root(), Rules(0, WalkSizes::Always));
  for (const std::size_t threads : {0, 4}) {
    std::size_t seen = 0;
    const Walked toggled = WalkAll(t.root(), Rules(threads, WalkSizes::Hint),
                                   [&](Steps& steps, const WalkFolder&, const PathMade*) {
                                     steps.WantSizes(++seen % 3 == 0);
                                   });
    EXPECT_TRUE(toggled.text == reference.text) << toggled.text;
  }
}

TEST(Walk, FailuresComeInTheirTurnAndTheWalkGoesOn) {
  TempTree t;
  MakeHostile(t);
  const std::string unentered = t.path("d3");
  const std::string unread = t.path("d5/s");
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    if (op == platform::Op::OpenFolder && path == unentered) return EACCES;
    if (op == platform::Op::ListFolder && path == unread) return EIO;
    return 0;
  });
  const Walked inStep = WalkAll(t.root(), Rules(0));
  EXPECT_NE(inStep.text.find("[1] d3 unentered " + std::to_string(EACCES) + "\n  d4/ enter"),
            std::string::npos)
      << inStep.text;
  EXPECT_NE(inStep.text.find("[2] s unread " + std::to_string(EIO) + "\n"), std::string::npos);
  for (const std::size_t threads : {1, 8}) {
    EXPECT_TRUE(WalkAll(t.root(), Rules(threads)).text == inStep.text);
    EXPECT_TRUE(WalkAll(t.root(), Tight(threads)).text == inStep.text);
  }
}

TEST(Walk, ReadersJoinWhileReadsWaitForTheDisk) {
  TempTree t;
  MakeHostile(t);
  const std::string reference = WalkAll(t.root(), Rules(0)).text;
  // Every open takes long, and the seam says that the disk was waited for.
  std::mutex guard;
  std::set<std::thread::id> readers;
  platform::ScopedFault fault([&](platform::Op op, std::string_view) {
    if (op == platform::Op::DiskWait) return 1;
    if (op == platform::Op::OpenFolder) {
      {
        const std::lock_guard<std::mutex> hold(guard);
        readers.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return 0;
  });
  // A walk of 50 folders at 3 ms each leaves the added readers time to come; it is run again
  // in case a busy machine kept them from their turn.
  for (int attempt = 0; attempt < 3 && readers.size() <= 3; ++attempt) {
    EXPECT_TRUE(WalkAll(t.root(), Rules(2)).text == reference);
  }
  // More than the two readers and the consumer read, and the walk stayed the same.
  EXPECT_GT(readers.size(), 3u);
  EXPECT_TRUE(WalkAll(t.root(), Tight(2)).text == reference);
}

TEST(Walk, PrepareRunsForEveryFolderAndWhatItThrowsComesInItsTurn) {
  TempTree t;
  MakeHostile(t);
  std::vector<std::size_t> taken;
  for (const std::size_t threads : {0, 1, 8}) {
    std::size_t before = 0;
    try {
      WalkAll(
          t.root(), Rules(threads),
          [&](Steps& steps, const WalkFolder&, const PathMade* made) {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->path, steps.Path());
            ++before;
          },
          [](const WalkFolder& f, PathMade& made) {
            if (f.path.size() >= 3 && f.path.substr(f.path.size() - 3) == "/d9") {
              throw std::runtime_error("prepare failed");
            }
            made.path = f.path;
          });
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "prepare failed");
    }
    taken.push_back(before);
  }
  // The folders before d9 in walk order: the root, d0 to d8 and those below them.
  EXPECT_GT(taken[0], 10u);
  EXPECT_EQ(taken[1], taken[0]);
  EXPECT_EQ(taken[2], taken[0]);
}

// A folder given back is read into again: one that cannot be entered, which is never prepared,
// must carry nothing of the folder read into that memory before.
TEST(Walk, AFolderNotEnteredCarriesNothingOfAnEarlierFolder) {
  struct Made : platform::WalkMade {
    std::string path;
    void Clear() override { path.clear(); }
  };
  TempTree t;
  // Many more folders than a reader reads ahead, so that given-back ones are read into again.
  for (int i = 0; i < 600; ++i) t.file("d" + std::to_string(1000 + i) + "/f.txt");
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    return op == platform::Op::OpenFolder && path.find("/d1") != std::string_view::npos &&
                   path.back() % 2 == 1
               ? EACCES
               : 0;
  });
  for (const std::size_t threads : {1, 2}) {
    WalkRules rules = Tight(threads);
    rules.prepare = [](WalkFolder& f) {
      if (!f.made) f.made = std::make_unique<Made>();
      static_cast<Made&>(*f.made).path = f.path;
    };
    platform::Walk walk(platform::Folder::Open(t.root()), std::move(rules));
    std::size_t unentered = 0;
    while (auto folder = walk.Next()) {
      const auto* made = static_cast<const Made*>(folder->made.get());
      if (folder->entered) {
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->path, folder->path);
      } else {
        ++unentered;
        EXPECT_TRUE(!made || made->path.empty()) << folder->path << " carries " << made->path;
      }
      walk.Recycle(std::move(folder));
    }
    EXPECT_EQ(unentered, 300u);
  }
}

// A size that cannot be read comes as a value with the entry: here a link to nothing.
TEST(Walk, ASizeThatCannotBeReadComesWithItsError) {
  TempTree t;
  t.file("a.txt", "123").link("broken", "nowhere");
  WalkRules rules = Rules(0, WalkSizes::Always);
  Steps steps(platform::Folder::Open(t.root()), std::move(rules),
              [](const WalkFolder&, PathMade&) {});
  Steps::Step step;
  ASSERT_TRUE(steps.Next(step));
  ASSERT_EQ(step.kind, platform::WalkStep::Begin);
  const WalkFolder& root = *step.folder;
  ASSERT_EQ(root.unsized.size(), 1u);
  EXPECT_EQ(root.entries[root.unsized[0].first].name, "broken");
  EXPECT_EQ(root.unsized[0].second, ENOENT);
  EXPECT_EQ(root.Size(root.unsized[0].first), 0u);
}

// One request ends the walk: the folders still open end, innermost first, and no more come.
TEST(Walk, EndingTheWalkEndsTheFoldersStillOpen) {
  TempTree t;
  MakeHostile(t);
  for (const std::size_t threads : {0, 4}) {
    Steps steps(platform::Folder::Open(t.root()), Rules(threads),
                [](const WalkFolder&, PathMade&) {});
    Steps::Step step;
    std::vector<std::size_t> open;
    while (steps.Next(step)) {
      if (step.kind == platform::WalkStep::Begin) open.push_back(step.Depth());
      if (step.kind == platform::WalkStep::End) {
        ASSERT_FALSE(open.empty());
        EXPECT_EQ(open.back(), step.Depth());
        open.pop_back();
      }
      if (steps.Ended()) {
        EXPECT_EQ(step.kind, platform::WalkStep::End);
      }
      if (!steps.Ended() && open.size() == 3) steps.End();
    }
    EXPECT_TRUE(open.empty());
  }
}

TEST(Walk, DroppedMidWayItEndsItsThreadsAndGivesBackItsDescriptors) {
  TempTree t;
  MakeHostile(t);
  const std::size_t before = testing_support::OpenDescriptors();
  for (int stopAt = 1; stopAt < 40; stopAt += 6) {
    platform::Walk walk(platform::Folder::Open(t.root()), Rules(8, WalkSizes::Hint));
    std::vector<std::unique_ptr<WalkFolder>> kept;
    for (int i = 0; i < stopAt; ++i) kept.push_back(walk.Next());
  }
  EXPECT_EQ(testing_support::OpenDescriptors(), before);
}

TEST(Walk, DeepTreesStayWithinTheirDescriptorsAtAnyDepth) {
  TempTree t;
  // A comb: every level keeps "z" to enter after coming back from "d", so a walk holding
  // every such level open would need 1,500 descriptors; and a chain of 10,000 levels.
  testing_support::MakeCombAndChain(t.root(), 1500, 10000);
  for (const char* tree : {"comb", "chain"}) {
    const Walked inStep = WalkAll(t.path(tree), Rules(0));
    for (const std::size_t threads : {2, 8}) {
      WalkRules rules = Rules(threads);
      const std::size_t bound = rules.maxOpen + 2 * rules.MostReaders() + 1;
      Walked ahead;
      {
        const testing_support::SoftFileLimit limit(testing_support::OpenDescriptors() + 400);
        ahead = WalkAll(t.path(tree), std::move(rules));
      }
      EXPECT_TRUE(ahead.text == inStep.text) << tree;
      EXPECT_LE(ahead.mostOpen, bound) << tree;
    }
  }
  testing_support::RemoveBelow(t.root());
}

TEST(Walk, GoesOnWhenTheSystemHasNoDescriptorLeft) {
  // UBSan probes a type's vtable through a pipe the first time it meets it; starved of
  // descriptors that probe fails, so every type the walk meets, the exception it is short with
  // included, is met once beforehand by the same walk with room enough.
  try {
    throw platform::SystemError(EMFILE, "");
  } catch (const platform::SystemError& seen) {
    EXPECT_TRUE(platform::IsShortOfHandles(seen.error()));
  }
  TempTree t;
  testing_support::MakeComb(t.root(), 80);
  const Walked inStep = WalkAll(t.root(), Rules(0));
  for (const std::size_t threads : {1, 8}) {
    EXPECT_TRUE(WalkAll(t.root(), Rules(threads)).text == inStep.text);
    Walked ahead;
    {
      // Room for the root and a few more: the readers must share what there is.
      const testing_support::SoftFileLimit limit(testing_support::OpenDescriptors() + 5);
      ahead = WalkAll(t.root(), Rules(threads));
    }
    EXPECT_TRUE(ahead.text == inStep.text) << threads << " threads:\n" << ahead.text;
  }
}

// A consumer with a `waiting` rule leaves every read to the readers, and is called while it
// waits: false ends the wait at once, with the folder still being read.
TEST(Walk, AConsumerThatWaitsMayStopWhileAFolderIsStillBeingRead) {
  TempTree t;
  t.file("a.txt").folder("sub");
  std::mutex lock;
  std::condition_variable changed;
  bool listing = false, release = false;
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    if (op == platform::Op::ListFolder && path == t.root()) {
      std::unique_lock<std::mutex> held(lock);
      listing = true;
      changed.notify_all();
      changed.wait(held, [&] { return release; });
    }
    return 0;
  });
  WalkRules rules = Rules(2);
  int calls = 0;
  rules.waiting = [&] { return ++calls < 3; };
  platform::Walk walk(platform::Folder::Open(t.root()), std::move(rules));
  EXPECT_EQ(walk.Next(), nullptr);
  EXPECT_EQ(calls, 3);
  {
    const std::lock_guard<std::mutex> held(lock);
    EXPECT_TRUE(listing);  // on a reading thread, still
    release = true;
  }
  changed.notify_all();
}

TEST(IsShortOfHandles, OnlyTheShortageErrors) {
  EXPECT_TRUE(platform::IsShortOfHandles(EMFILE));
  EXPECT_TRUE(platform::IsShortOfHandles(ENFILE));
  for (const int err : {0, ENOENT, EACCES, ENOMEM, EIO})
    EXPECT_FALSE(platform::IsShortOfHandles(err));
}

}  // namespace
