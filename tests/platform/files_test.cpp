#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <new>
#include <optional>
#include <thread>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/file_writer.h"
#include "platform/interrupt.h"
#include "platform/paths.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using platform::FileWriter;
using platform::Op;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

std::string Big(std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Reads `path` whole on a thread of its own; a FIFO needs its reader while it is written.
std::future<std::string> ReadOnAThread(std::string path) {
  return std::async(std::launch::async, [path] { return ReadFile(path); });
}

// Whatever goes wrong, an earlier file stays byte for byte and nothing else is left. Each case
// runs with an unnamed twin and with the hidden named one of file systems that have none.
TEST(FileWriter, EveryFailureKeepsTheEarlierFileAndLeavesNothingElse) {
  struct Case {
    const char* what;
    Op failing;  // the call that fails; CreateFile stands for none (the writer is abandoned)
    int err;
  };
  const Case cases[] = {
      {"a write fails", Op::WriteFile, ENOSPC},
      {"the rename fails", Op::RenameFile, EIO},
      {"abandoned unfinished", Op::CreateFile, 0},
  };
  for (const bool named : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (named ? ", named twin" : ", unnamed twin"));
      TempTree t;
      t.file("tree.xml", "earlier");
      platform::ScopedFault fault([&](Op op, std::string_view) {
        if (named && op == Op::UnnamedTwin) return EOPNOTSUPP;
        return op == c.failing ? c.err : 0;
      });
      try {
        FileWriter w(t.path("tree.xml"));
        w.Write(Big(600000));
        if (c.err != 0) w.Commit();
        if (c.err != 0) ADD_FAILURE() << "the failure was not reported";
      } catch (const platform::SystemError& e) {
        EXPECT_EQ(e.error(), c.err);
        EXPECT_EQ(e.path(), t.path("tree.xml"));
      }
      EXPECT_EQ(ReadFile(t.path("tree.xml")), "earlier");
      EXPECT_EQ(Names(t.root()), Strings{"tree.xml"});
    }
  }
}

// A listing of the folder taken while the file is written (here at every flush) never shows
// the twin; the hidden name is only for file systems without unnamed files.
TEST(FileWriter, TheTwinIsNeverListed) {
  for (const bool earlier : {false, true}) {
    TempTree t;
    if (earlier) t.file("tree.xml", "earlier");
    const Strings before = Names(t.root());
    std::vector<Strings> seen;
    platform::ScopedFault fault([&](Op op, std::string_view) {
      if (op == Op::WriteFile) seen.push_back(Names(t.root()));
      return 0;
    });
    FileWriter w(t.path("tree.xml"));
    const std::string big = Big(1000000);
    for (std::size_t pos = 0; pos < big.size(); pos += 1000)
      w.Write(std::string_view(big).substr(pos, 1000));
    w.Commit();
    ASSERT_GE(seen.size(), 3u);
    for (const auto& names : seen) EXPECT_EQ(names, before);
    EXPECT_EQ(Names(t.root()), Strings{"tree.xml"});
  }
}

// The permission bits, owner and group stay; the set-user-ID and set-group-ID bits do not, as
// the new content is not what they were given for.
TEST(FileWriter, ReplacedFileKeepsItsModeOwnerAndGroup) {
  struct Case {
    unsigned mode;
    bool giveToNobody;
    unsigned expected;
  };
  const Case cases[] = {{0600, false, 0600}, {0640, true, 0640},   {0755, false, 0755},
                        {0444, false, 0444}, {04755, false, 0755}, {02755, true, 0755},
                        {06711, true, 0711}, {01644, false, 01644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TempTree t;
    t.file("out", "earlier").mode("out", c.mode);
    struct stat before {};
    if (c.giveToNobody) {
      ASSERT_EQ(chown(t.path("out").c_str(), 65534, 65534), 0);
      t.mode("out", c.mode);  // chown clears the set-ID bits
    }
    ASSERT_EQ(stat(t.path("out").c_str(), &before), 0);
    ASSERT_EQ(before.st_mode & 07777, c.mode);
    platform::WriteWholeFile(t.path("out"), "new");
    struct stat after {};
    ASSERT_EQ(stat(t.path("out").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.expected);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
    EXPECT_EQ(ReadFile(t.path("out")), "new");
  }
}

TEST(FileWriter, NewFileGetsTheUsualMode) {
  TempTree t;
  const mode_t mask = umask(022);
  platform::WriteWholeFile(t.path("new"), "x");
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(t.path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Devices, FIFOs and the pipe behind /dev/fd/N are written into and stay what they are.
TEST(FileWriter, NonRegularTargetsAreWrittenInPlace) {
  const std::string bytes = Big(700000);
  {
    TempTree t;
    ASSERT_EQ(mknod(t.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    platform::WriteWholeFile(t.path("null"), bytes);
    struct stat st {};
    ASSERT_EQ(lstat(t.path("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(Names(t.root()), Strings{"null"});
  }
  for (const bool throughALink : {false, true}) {
    SCOPED_TRACE(throughALink ? "a link to a FIFO" : "a FIFO");
    TempTree t;
    ASSERT_EQ(mkfifo(t.path("fifo").c_str(), 0600), 0);
    if (throughALink) t.link("out", "fifo");
    const std::string target = t.path(throughALink ? "out" : "fifo");
    auto read = ReadOnAThread(t.path("fifo"));
    platform::WriteWholeFile(target, bytes);
    EXPECT_EQ(read.get(), bytes);
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(throughALink ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode), true);
    EXPECT_EQ(Names(t.root()).size(), throughALink ? 2u : 1u);
  }
  {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    auto read = std::async(std::launch::async, [&] {
      std::string got;
      char chunk[65536];
      for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
      return got;
    });
    platform::WriteWholeFile("/dev/fd/" + std::to_string(ends[1]), bytes);
    close(ends[1]);
    EXPECT_EQ(read.get(), bytes);
    close(ends[0]);
  }
}

// Bytes written from where they are (WriteHeld) keep their place among copied ones, through
// short writes (a signal that stops a write to a full pipe part of the way) and more spans than
// one write takes; a failing write of held bytes keeps the earlier file like any other.
TEST(FileWriter, HeldBytesKeepTheirPlaceAmongCopiedOnes) {
  const std::string held = Big(900000);  // stays put while the writer holds views of it
  std::string expected;
  const auto writeAll = [&](FileWriter& w) {
    expected.clear();
    std::size_t at = 0;
    for (std::size_t i = 0; at < held.size(); ++i) {
      // Runs of adjacent pieces (written as one span), a gap now and then, and copied bytes.
      const std::size_t size = std::min<std::size_t>(1 + (i * 37) % 300, held.size() - at);
      if (i % 7 == 3) at += 5;
      if (at >= held.size()) break;
      const std::string_view piece = std::string_view(held).substr(at, size);
      w.WriteHeld(piece);
      expected.append(piece);
      at += piece.size();
      if (i % 5 == 0) {
        const std::string copied = "<" + std::to_string(i) + ">";
        w.Write(copied);
        expected += copied;
      }
      if (i % 2000 == 1999) w.Flush();
    }
  };
  {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_GT(fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    auto read = std::async(std::launch::async, [&] {
      std::string got;
      char chunk[1000];
      for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
      return got;
    });
    // A handler without SA_RESTART: a write that has put some bytes in the pipe returns short.
    struct sigaction quiet {
    }, earlier{};
    quiet.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &earlier), 0);
    std::atomic<bool> done{false};
    const pthread_t writer = pthread_self();
    std::thread interrupter([&] {
      while (!done) {
        pthread_kill(writer, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    {
      FileWriter w = FileWriter::OnStream(ends[1], "pipe");
      writeAll(w);
      w.Commit();
    }
    done = true;
    interrupter.join();
    sigaction(SIGUSR1, &earlier, nullptr);
    close(ends[1]);
    EXPECT_TRUE(read.get() == expected);
    close(ends[0]);
  }
  {
    TempTree t;
    FileWriter w(t.path("tree.xml"));
    writeAll(w);
    w.Commit();
    EXPECT_TRUE(ReadFile(t.path("tree.xml")) == expected);
  }
  {
    TempTree t;
    t.file("tree.xml", "earlier");
    platform::ScopedFault fault(
        [](Op op, std::string_view) { return op == Op::WriteFile ? ENOSPC : 0; });
    try {
      FileWriter w(t.path("tree.xml"));
      writeAll(w);
      w.Commit();
      ADD_FAILURE() << "the failure was not reported";
    } catch (const platform::SystemError& e) {
      EXPECT_EQ(e.error(), ENOSPC);
    }
    EXPECT_EQ(ReadFile(t.path("tree.xml")), "earlier");
    EXPECT_EQ(Names(t.root()), Strings{"tree.xml"});
  }
}

// A link stays a link, and the file it names gets the content; a link to nothing gets the
// file it names made, as a shell's redirection makes it. A failure takes a file made so away
// again and leaves the link.
TEST(FileWriter, ALinkStaysALinkAndTheFileItNamesGetsTheContent) {
  struct Case {
    const char* what;
    const char* link;    // where link.txt points, relative to the tree's root
    bool earlier;        // real.txt exists beforehand
    const char* writes;  // where the content lands
  };
  const Case cases[] = {
      {"a link to a file", "real.txt", true, "real.txt"},
      {"a link to nothing", "real.txt", false, "real.txt"},
      {"a link to nothing in another folder", "sub/new.txt", false, "sub/new.txt"},
      {"a chain of links to nothing", "chain", false, "sub/new.txt"},
  };
  for (const auto presence : {FileWriter::Presence::AtCommit, FileWriter::Presence::AtOnce}) {
    for (const auto& c : cases) {
      for (const bool fails : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (fails ? ", failing" : "") +
                     (presence == FileWriter::Presence::AtOnce ? ", at once" : ""));
        TempTree t;
        t.folder("sub").link("link.txt", c.link).link("chain", "sub/new.txt");
        if (c.earlier) t.file(c.writes, "earlier");
        const Strings before = Names(t.root());
        try {
          platform::ScopedFault fault(
              [&](Op op, std::string_view) { return fails && op == Op::WriteFile ? ENOSPC : 0; });
          FileWriter w(t.path("link.txt"), presence);
          // The file shows at once only when asked to; otherwise at the commit, as any output.
          EXPECT_EQ(platform::Exists(t.path(c.writes)),
                    c.earlier || presence == FileWriter::Presence::AtOnce);
          w.Write("new");
          w.Commit();
          EXPECT_FALSE(fails);
        } catch (const platform::SystemError& e) {
          EXPECT_TRUE(fails) << e.what();
        }
        EXPECT_EQ(testing_support::FileKind(t.path("link.txt")), "link");
        EXPECT_EQ(ReadFile(t.path(c.writes)), fails ? (c.earlier ? "earlier" : "") : "new");
        EXPECT_EQ(platform::Exists(t.path(c.writes)), c.earlier || !fails);
        // Nothing else appears: a file made for a failed write goes again.
        const bool inSub = std::string(c.writes) == "sub/new.txt";
        Strings rootNames = before;
        if (!c.earlier && !fails && !inSub) rootNames.push_back("real.txt");
        std::sort(rootNames.begin(), rootNames.end());
        EXPECT_EQ(Names(t.root()), rootNames);
        EXPECT_EQ(Names(t.path("sub")), inSub && !fails ? Strings{"new.txt"} : Strings{});
      }
    }
  }
  // A link to a place that cannot take a file is a failure to create it.
  TempTree t;
  t.link("link.txt", "missing/new.txt");
  EXPECT_THROW(platform::WriteWholeFile(t.path("link.txt"), "x"), platform::SystemError);
  EXPECT_EQ(Names(t.root()), Strings{"link.txt"});
}

// A link in a sticky folder that others may write is followed by the kernel's rules only: root
// may not follow nobody's link there (fs.protected_symlinks), to a file or to nothing.
TEST(FileWriter, ALinkOfAnotherUserInAStickyFolderIsRefusedAsTheKernelRefusesIt) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to switch to nobody";
  std::string why;
  if (!testing_support::ProtectedSymlinks(why)) GTEST_SKIP() << why;
  TempTree t;
  t.mode("", 0755).folder("sticky").mode("sticky", 01777).file("secret", "root's own");
  for (const char* points : {"secret", "made-by-the-link"}) {
    SCOPED_TRACE(points);
    const std::string link = t.path("sticky/link");
    ASSERT_EQ(testing_support::RunUnprivileged(
                  [&] { return symlink(t.path(points).c_str(), link.c_str()) == 0 ? 0 : 1; }),
              0);
    for (const auto presence : {FileWriter::Presence::AtCommit, FileWriter::Presence::AtOnce}) {
      try {
        FileWriter w(link, presence);
        w.Write("new");
        w.Commit();
        ADD_FAILURE() << "the link was followed";
      } catch (const platform::SystemError& e) {
        EXPECT_EQ(e.error(), EACCES);
      }
    }
    EXPECT_EQ(ReadFile(t.path("secret")), "root's own");
    EXPECT_FALSE(platform::Exists(t.path("made-by-the-link")));
    EXPECT_EQ(Names(t.path("sticky")), Strings{"link"});
    unlink(link.c_str());
  }
}

TEST(FileWriter, ReportsCreateFailures) {
  TempTree t;
  t.folder("dir");
  EXPECT_THROW(platform::WriteWholeFile(t.path("dir"), "x"), platform::SystemError);
  EXPECT_THROW(platform::WriteWholeFile(t.path("missing/x"), "x"), platform::SystemError);
  EXPECT_THROW(platform::WriteWholeFile(t.path("missing/"), "x"), platform::SystemError);
  platform::ScopedFault fault(
      [](Op op, std::string_view) { return op == Op::CreateFile ? EROFS : 0; });
  try {
    FileWriter w(t.path("x"));
    FAIL();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), EROFS);
  }
  EXPECT_EQ(Names(t.root()), Strings{"dir"});
}

// A folder the user may not write takes no file; a file the user may not write is not
// replaced, even in a folder the user may write.
TEST(FileWriter, ReadOnlyFolderOrFileAsUnprivilegedUser) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to switch to nobody";
  TempTree t;
  t.folder("ro").mode("ro", 0555).folder("rw").mode("rw", 0777).file("rw/kept", "earlier");
  t.mode("rw/kept", 0444);
  for (const char* target : {"ro/x", "rw/kept"}) {
    SCOPED_TRACE(target);
    const int status = testing_support::RunUnprivileged([&] {
      try {
        platform::WriteWholeFile(t.path(target), "x");
        return 1;
      } catch (const platform::SystemError& e) {
        return e.error() == EACCES ? 0 : 2;
      }
    });
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(ReadFile(t.path("rw/kept")), "earlier");
  EXPECT_EQ(Names(t.path("rw")), Strings{"kept"});
}

// A real full disk: a 256 KiB tmpfs. The earlier file stays whole, a missing one stays
// missing, and no twin is left.
TEST(FileWriter, FullFileSystemKeepsTheEarlierFile) {
  TempTree t;
  t.folder("disk");
  testing_support::SmallDisk disk(t.path("disk"), 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string earlier = Big(100000);
  for (const auto presence : {FileWriter::Presence::AtCommit, FileWriter::Presence::AtOnce}) {
    for (const bool hadOne : {true, false}) {
      SCOPED_TRACE(hadOne ? "an earlier file" : "no earlier file");
      if (hadOne) platform::WriteWholeFile(t.path("disk/out"), earlier);
      try {
        FileWriter w(t.path("disk/out"), presence);
        w.Write(Big(400000));
        w.Commit();
        ADD_FAILURE() << "a full disk was not reported";
      } catch (const platform::SystemError& e) {
        EXPECT_EQ(e.error(), ENOSPC);
      }
      EXPECT_EQ(Names(t.path("disk")), hadOne ? Strings{"out"} : Strings{});
      if (hadOne) {
        EXPECT_EQ(ReadFile(t.path("disk/out")), earlier);
      }
      unlink(t.path("disk/out").c_str());
    }
  }
}

// A full device (a private node like /dev/full, never the system's own) fails every write with
// ENOSPC, as a full disk does; it is written in place and stays a device.
TEST(FileWriter, AFullDeviceIsAWriteFailure) {
  TempTree t;
  ASSERT_EQ(mknod(t.path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  try {
    platform::WriteWholeFile(t.path("full"), "x");
    ADD_FAILURE() << "a full device was not reported";
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ENOSPC);
  }
  EXPECT_EQ(testing_support::FileKind(t.path("full")), "character device");
}

// An interrupt during a write ends the process with 128 + the signal's number and leaves the
// folder as it was: the hidden named twin and a target made ahead of its content are removed.
TEST(Interrupt, SignalDuringAWriteLeavesTheFolderAsItWas) {
  struct Case {
    bool earlier;
    FileWriter::Presence presence;
    const char* link;  // where `out` points when it is a link to nothing
  };
  const Case cases[] = {{true, FileWriter::Presence::AtCommit, nullptr},
                        {false, FileWriter::Presence::AtCommit, nullptr},
                        {false, FileWriter::Presence::AtOnce, nullptr},
                        {false, FileWriter::Presence::AtCommit, "sub/made"},
                        {false, FileWriter::Presence::AtOnce, "sub/made"},
                        {false, FileWriter::Presence::AtOnce, "made"}};
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const auto& c : cases) {
      SCOPED_TRACE("signal " + std::to_string(signal) + (c.earlier ? ", earlier file" : "") +
                   (c.presence == FileWriter::Presence::AtOnce ? ", at once" : "") +
                   (c.link ? std::string(", through a link to ") + c.link : ""));
      TempTree t;
      if (c.earlier) t.file("out", "earlier");
      if (c.link) t.folder("sub").link("out", c.link);
      const Strings before = Names(t.root());
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t child = fork();
      if (child == 0) {
        platform::EndCleanlyOnInterrupt();
        // The twin gets a name, which the interrupt must remove; the first flush stops.
        platform::SetFaultHook([&](Op op, std::string_view) {
          if (op == Op::UnnamedTwin) return EOPNOTSUPP;
          if (op == Op::WriteFile) {
            (void)!write(ready[1], "r", 1);
            for (;;) pause();
          }
          return 0;
        });
        FileWriter w(t.path("out"), c.presence);
        w.Write(Big(600000));
        _exit(0);
      }
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      // The named twin and the file made at once lie where the file is written.
      const bool inSub = c.link && std::string(c.link) == "sub/made";
      const std::size_t made = c.presence == FileWriter::Presence::AtOnce ? 1 : 0;
      EXPECT_EQ(Names(t.root()).size(), before.size() + (inSub ? 0 : 1 + made));
      if (c.link) {
        EXPECT_EQ(Names(t.path("sub")).size(), inSub ? 1 + made : 0);
      }
      kill(child, signal);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_EQ(Names(t.root()), before);
      if (c.link) {
        EXPECT_EQ(Names(t.path("sub")), Strings{});
      }
      if (c.earlier) {
        EXPECT_EQ(ReadFile(t.path("out")), "earlier");
      }
      close(ready[0]);
      close(ready[1]);
    }
  }
}

// The run made its target empty at its start; another writer has put a file of its own there
// since, whole or empty. The interrupt removes only the very file the run made.
TEST(Interrupt, SignalLeavesAFileAnotherWriterPutInTheTargetsPlace) {
  for (const std::string other : {"another run's list", ""}) {
    SCOPED_TRACE(other.empty() ? "an empty file" : "a full file");
    TempTree t;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      platform::EndCleanlyOnInterrupt();
      platform::SetFaultHook([&](Op op, std::string_view) {
        if (op == Op::WriteFile) {
          (void)!write(ready[1], "r", 1);
          for (;;) pause();
        }
        return 0;
      });
      FileWriter w(t.path("out"), FileWriter::Presence::AtOnce);
      w.Write("unfinished");
      w.Commit();
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    t.file("other", other);
    ASSERT_EQ(rename(t.path("other").c_str(), t.path("out").c_str()), 0);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(Names(t.root()), Strings{"out"});
    EXPECT_EQ(ReadFile(t.path("out")), other);
    close(ready[0]);
    close(ready[1]);
  }
}

// Two runs to one file: the first made it empty at once and goes (a signal takes its empty file
// back); the second, which found that file at its open, still puts its content in place.
TEST(FileWriter, AnotherWritersEmptyFileGoingDoesNotFailTheSecond) {
  TempTree t;
  std::optional<FileWriter> first(std::in_place, t.path("X.txt"), FileWriter::Presence::AtOnce);
  FileWriter second(t.path("X.txt"), FileWriter::Presence::AtOnce);
  first.reset();  // abandoned: removes the empty file it made
  ASSERT_FALSE(platform::Exists(t.path("X.txt")));
  second.Write("second");
  EXPECT_NO_THROW(second.Commit());
  EXPECT_EQ(ReadFile(t.path("X.txt")), "second");
  EXPECT_EQ(Names(t.root()), Strings{"X.txt"});
}

// A kept copy is the writer's own: another writer replacing the target leaves it as it was.
TEST(FileWriter, AKeptCopyStaysWhenAnotherWriterReplacesTheTarget) {
  TempTree t;
  t.file("tree.xml", "earlier");
  FileWriter mine(t.path("tree.xml"));
  mine.AlsoKeepAs(".mine.xml");
  mine.Write("mine");
  mine.Commit();
  EXPECT_EQ(ReadFile(t.path(".mine.xml")), "mine");
  platform::WriteWholeFile(t.path("tree.xml"), "theirs");
  EXPECT_EQ(ReadFile(t.path("tree.xml")), "theirs");
  EXPECT_EQ(ReadFile(t.path(".mine.xml")), "mine");
  EXPECT_EQ(Names(t.root()), (Strings{".mine.xml", "tree.xml"}));
}

// A signal the process was started with ignored (nohup, a background job) stays ignored.
TEST(Interrupt, SignalsIgnoredFromTheStartStayIgnored) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    platform::EndCleanlyOnInterrupt();
    (void)!write(ready[1], "r", 1);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGHUP);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  close(ready[0]);
  close(ready[1]);
}

TEST(Paths, CurrentFolderRoundTrip) {
  TempTree t;
  const auto before = platform::CurrentFolder();
  platform::SetCurrentFolder(t.root());
  EXPECT_EQ(platform::CurrentFolder(), t.root());
  platform::SetCurrentFolder(before);
  EXPECT_THROW(platform::SetCurrentFolder(t.path("missing")), platform::SystemError);
}

TEST(Paths, CurrentFolderRemovedIsAnErrorNamingWhy) {
  TempTree t;
  t.folder("gone");
  const auto before = platform::CurrentFolder();
  platform::SetCurrentFolder(t.path("gone"));
  ASSERT_EQ(rmdir(t.path("gone").c_str()), 0);
  try {
    (void)platform::CurrentFolder();
    ADD_FAILURE() << "no error for a removed current folder";
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ENOENT);
  } catch (const std::bad_alloc&) {
    ADD_FAILURE() << "bad_alloc for a removed current folder";
  }
  platform::SetCurrentFolder(before);
}

}  // namespace
