// Where the programs keep their files when their own folder is not writable: only a folder of
// the user's own that no one else may write to, never a shared one.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "platform/file_writer.h"
#include "platform/paths.h"
#include "platform/pinned_folder.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::TempTree;

void ChownToNobody(const std::string& path) {
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

// What the probe says when run from a copy in `folder` (made beforehand, the tree's root
// standing for "@"), with XDG_DATA_HOME at `data`; in a mount namespace of its own with a
// memory file system over `mountOver` first, when that is given.
std::string Probe(const std::string& folder, const std::string& data,
                  const std::string& mountOver = {}, const std::string& home = {}) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], 1);
    if (!mountOver.empty() && (unshare(CLONE_NEWNS) != 0 ||
                               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                               mount("probe", mountOver.c_str(), "tmpfs", 0, "mode=0755") != 0 ||
                               mkdir(folder.c_str(), 0755) != 0)) {
      std::printf("cannot mount over %s", mountOver.c_str());
      _exit(0);
    }
    const std::string copy = folder + "/probe";
    std::error_code failed;
    std::filesystem::copy_file(DATA_FOLDER_PROBE_BINARY, copy, failed);
    if (failed || chmod(copy.c_str(), 0755) != 0) _exit(3);
    if (home.empty()) {
      setenv("XDG_DATA_HOME", data.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
      setenv("HOME", home.c_str(), 1);
    }
    execl(copy.c_str(), copy.c_str(), nullptr);
    _exit(4);
  }
  close(pipeFds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0
             ? answer
             : "probe failed with " + std::to_string(status);
}

// The executable's folder is the data folder only when it passes the test every candidate
// passes: the user's own, and no one else may write it. Here the user is root, whom access()
// lets write anywhere.
TEST(DataFolder, TheExecutablesFolderPassesTheSameTestAsAnyOther) {
  struct Case {
    const char* what;
    unsigned mode;
    bool nobodys;
    bool taken;
  };
  const Case cases[] = {
      {"the user's own", 0755, false, true},
      {"shared with everyone, sticky", 01777, false, false},
      {"writable by the group", 0775, false, false},
      {"of another user", 0755, true, false},
  };
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to give a folder away";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree t;
    t.folder("exe").mode("exe", c.mode).folder("data");
    if (c.nobodys) ChownToNobody(t.path("exe"));
    EXPECT_EQ(Probe(t.path("exe"), t.path("data")),
              "ok " + (c.taken ? t.path("exe") : t.path("data/DataFolderTestApp")));
  }
}

// The executable's own folder passes only when the folders above it do too: in a folder anyone
// may write but that is not sticky, anyone may put another folder in its place.
TEST(DataFolder, TheExecutablesFolderInAFolderAnyoneMayWriteIsNot) {
  TempTree t;
  t.folder("open/exe").mode("open", 0777).mode("open/exe", 0755).folder("data");
  EXPECT_EQ(Probe(t.path("open/exe"), t.path("data")), "ok " + t.path("data/DataFolderTestApp"));
  t.mode("open", 01777);
  unlink(t.path("open/exe/probe").c_str());
  EXPECT_EQ(Probe(t.path("open/exe"), t.path("data")), "ok " + t.path("open/exe"));
}

// As the superuser, a HOME that another user owns (as `sudo -E` leaves it) is not used.
TEST(DataFolder, TheSuperuserTakesNoHomeOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempTree t;
  t.folder("exe").mode("exe", 0755).folder("home").mode("home", 0755);
  ChownToNobody(t.path("exe"));  // so that the executable's folder is not taken
  ChownToNobody(t.path("home"));
  const std::string answer = Probe(t.path("exe"), {}, {}, t.path("home"));
  EXPECT_TRUE(answer.starts_with("ok ")) << answer;
  EXPECT_EQ(answer.find(t.root()), std::string::npos) << answer;
  EXPECT_FALSE(platform::Exists(t.path("home/.local")));
  // The superuser's own data folder, made here for the test only when it was missing.
  if (answer.starts_with("ok ") && answer.find(t.root()) == std::string::npos) {
    rmdir(answer.substr(3).c_str());
  }
  // With its own HOME, it is used.
  ASSERT_EQ(chown(t.path("home").c_str(), 0, 0), 0);
  unlink(t.path("exe/probe").c_str());
  EXPECT_EQ(Probe(t.path("exe"), {}, {}, t.path("home")),
            "ok " + t.path("home/.local/share/DataFolderTestApp"));
}

// Held by its descriptor: once open, the folder renamed away and another put in its place (with
// a link to a file to overwrite) changes nothing about where a write lands.
TEST(PinnedFolder, WritesLandInTheFolderOpenedWhateverTakesItsPlace) {
  TempTree t;
  t.folder("data").mode("data", 0700).file("victim", "secret");
  auto pinned = platform::PinnedFolder::Open(t.path("data"));
  ASSERT_TRUE(pinned);
  ASSERT_EQ(rename(t.path("data").c_str(), t.path("away").c_str()), 0);
  t.folder("data").mode("data", 0700);
  ASSERT_EQ(symlink(t.path("victim").c_str(), t.path("data/tree.xml").c_str()), 0);
  platform::FileWriter writer(*pinned, "tree.xml");
  writer.Write("the document");
  writer.Commit();
  EXPECT_EQ(testing_support::ReadFile(t.path("victim")), "secret");
  EXPECT_EQ(testing_support::ReadFile(t.path("away/tree.xml")), "the document");
  EXPECT_EQ(writer.path(), t.path("data/tree.xml"));
}

// A folder that fails the test later is said to fail as it would have at the start.
TEST(PinnedFolder, ALaterCheckSaysWhatTheFirstWouldHave) {
  TempTree t;
  t.folder("data").mode("data", 0700).folder("data/app").mode("data/app", 0700);
  auto pinned = platform::PinnedFolder::Open(t.path("data/app"));
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->Recheck(), "");
  for (const auto& [folder, mode] : {std::pair{"data/app", 0777}, std::pair{"data", 0777}}) {
    SCOPED_TRACE(folder);
    t.mode(folder, mode);
    std::string atStart;
    EXPECT_FALSE(platform::PinnedFolder::Open(t.path("data/app"), &atStart));
    EXPECT_FALSE(atStart.empty());
    EXPECT_EQ(pinned->Recheck(), atStart);
    t.mode(folder, 0700);
  }
  EXPECT_EQ(pinned->Recheck(), "");
}

// A folder of the system's programs is never the data folder, whoever may write it. The probe
// runs from /usr/local/bin, in a mount namespace of its own where a memory file system covers
// the real folder.
TEST(DataFolder, AFolderOfTheSystemsProgramsIsNever) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  TempTree t;
  t.folder("data");
  const std::string answer = Probe("/usr/local/bin/probe-folder", t.path("data"), "/usr/local/bin");
  if (answer.starts_with("cannot mount")) GTEST_SKIP() << answer;
  EXPECT_EQ(answer, "ok " + t.path("data/DataFolderTestApp"));
}

// What DataFolder gives as nobody (whose executable folder, the build tree, is root's): "ok "
// and the folder with its mode and owner, or "no " and the problem.
std::string AsNobody(const std::string& app, const std::function<void()>& environment) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const int status = testing_support::RunUnprivileged([&] {
    close(pipeFds[0]);
    environment();
    std::string problem, answer;
    if (const auto folder = platform::DataFolder(app, &problem)) {
      struct stat st {};
      stat(folder->c_str(), &st);
      answer = "ok " + *folder + " mode " + std::to_string(st.st_mode & 07777) +
               (st.st_uid == geteuid() ? " mine" : " foreign");
    } else {
      answer = "no " + problem;
    }
    return write(pipeFds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size())
               ? 0
               : 1;
  });
  close(pipeFds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  close(pipeFds[0]);
  return status == 0 ? answer : "child failed with " + std::to_string(status);
}

struct Case {
  const char* name;
  // Prepares t as root; then, as nobody, HOME and XDG_DATA_HOME are unset and `environment`
  // sets what the case needs.
  std::function<void(TempTree& t)> prepare;
  std::function<void(const TempTree& t)> environment;
  std::string expected;  // "@" stands for t's root
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void Xdg(const TempTree& t) { setenv("XDG_DATA_HOME", t.path("data").c_str(), 1); }
void NoEnvironment(const TempTree&) {}
void Nothing(TempTree&) {}

// data/DataFolderTestApp made beforehand with `mode`, owned by nobody or left to root.
std::function<void(TempTree&)> Existing(unsigned mode, bool nobodys) {
  return [=](TempTree& t) {
    t.folder("data/DataFolderTestApp").mode("data/DataFolderTestApp", mode);
    if (nobodys) ChownToNobody(t.path("data/DataFolderTestApp"));
  };
}

const std::string kNoHome =
    "no /nonexistent/.local/share/DataFolderTestApp: cannot create /nonexistent: Permission denied";

const Case kCases[] = {
    {"MissingFolderIsMadePrivate", [](TempTree& t) { t.folder("data").mode("data", 01777); }, Xdg,
     "ok @/data/DataFolderTestApp mode 448 mine"},
    // Anyone may rename the user's folder away there and put another in its place.
    {"FolderInAParentAnyoneMayWriteIsRefused",
     [](TempTree& t) {
       Existing(0700, true)(t);
       t.mode("data", 0777);
     },
     Xdg, "no @/data/DataFolderTestApp: @/data is writable by other users"},
    // That user may rename what is below it.
    {"FolderBelowAnotherUsersFolderIsRefused",
     [](TempTree& t) {
       t.folder("other/data").mode("other", 0755);
       ASSERT_EQ(chown(t.path("other").c_str(), 12345, 12345), 0);
       ChownToNobody(t.path("other/data"));
     },
     [](const TempTree& t) { setenv("XDG_DATA_HOME", t.path("other/data").c_str(), 1); },
     "no @/other/data/DataFolderTestApp: @/other is owned by another user"},
    {"OwnPrivateFolderIsUsed", Existing(0700, true), Xdg,
     "ok @/data/DataFolderTestApp mode 448 mine"},
    {"FolderOfAnotherUserIsRefused", Existing(0755, false), Xdg,
     "no @/data/DataFolderTestApp: owned by another user"},
    {"GroupWritableFolderIsRefused", Existing(0770, true), Xdg,
     "no @/data/DataFolderTestApp: writable by other users"},
    {"WorldWritableFolderIsRefused", Existing(0703, true), Xdg,
     "no @/data/DataFolderTestApp: writable by other users"},
    {"UsersOwnLinkToAFolderOfAnotherUserIsRefused",
     [](TempTree& t) { t.folder("data").folder("foreign").mode("data", 0777); },
     [](const TempTree& t) {
       Xdg(t);
       symlink(t.path("foreign").c_str(), t.path("data/DataFolderTestApp").c_str());
     },
     "no @/data/DataFolderTestApp: owned by another user"},
    {"LinkOfAnotherUserToTheUsersOwnFolderIsRefused",
     [](TempTree& t) {
       t.folder("data").folder("own").mode("data", 0777).mode("own", 0700);
       ChownToNobody(t.path("own"));
       ASSERT_EQ(symlink(t.path("own").c_str(), t.path("data/DataFolderTestApp").c_str()), 0);
     },
     Xdg, "no @/data/DataFolderTestApp: a link made by another user"},
    {"UsersOwnLinkToTheirOwnFolderIsFollowed",
     [](TempTree& t) {
       t.folder("data").folder("own").mode("data", 01777).mode("own", 0700);
       ChownToNobody(t.path("own"));
     },
     [](const TempTree& t) {
       Xdg(t);
       symlink(t.path("own").c_str(), t.path("data/DataFolderTestApp").c_str());
     },
     "ok @/data/DataFolderTestApp mode 448 mine"},
    {"RelativeXdgDataHomeIsIgnoredForHome",
     [](TempTree& t) { t.folder("home").mode("home", 01777); },
     [](const TempTree& t) {
       setenv("XDG_DATA_HOME", "relative", 1);
       setenv("HOME", t.path("home").c_str(), 1);
     },
     "ok @/home/.local/share/DataFolderTestApp mode 448 mine"},
    {"HomeThatCannotBeMadeIsSaid", Nothing,
     [](const TempTree&) { setenv("HOME", "/nonexistent", 1); }, kNoHome},
    // nobody's entry in the password database names /nonexistent as its home; a fallback to a
    // shared folder would have made /tmp/DataFolderTestApp instead.
    {"UnsetHomeIsTakenFromThePasswordDatabase", Nothing, NoEnvironment, kNoHome},
};

class DataFolderAsUser : public testing::TestWithParam<Case> {};

TEST_P(DataFolderAsUser, FollowsTheRules) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to switch to nobody";
  ASSERT_NE(getpwnam("nobody"), nullptr);
  ASSERT_STREQ(getpwnam("nobody")->pw_dir, "/nonexistent");
  ASSERT_NE(access("/nonexistent", F_OK), 0);
  TempTree t;
  GetParam().prepare(t);
  // A name of this test's own, so that nothing anyone else made can answer for it.
  const std::string app = "DataFolderTestApp";
  const std::string shared = "/tmp/" + app;
  ASSERT_FALSE(platform::Exists(shared));
  const std::string answer = AsNobody(app, [&] {
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    GetParam().environment(t);
  });
  std::string expected = GetParam().expected;
  for (auto at = expected.find('@'); at != std::string::npos; at = expected.find('@', at + 1)) {
    expected.replace(at, 1, t.root());
  }
  EXPECT_EQ(answer, expected);
  EXPECT_FALSE(platform::Exists(shared));
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFolderAsUser, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
