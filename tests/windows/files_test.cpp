/*
 * Tests the platform layer's file writing and its current-folder, executable-folder and
 * data-folder paths on Windows, with names in code page 936. FileWriter and WriteWholeFile report
 * failures as SystemError, carrying a Windows code and the path. ScopedFault injects errno values
 * for one kind of operation, and the tests expect them back as Windows codes: ENOSPC as
 * ERROR_DISK_FULL, EROFS as ERROR_WRITE_PROTECT, EACCES as ERROR_ACCESS_DENIED. CountEntries lists
 * a folder to show that no second or temporary file is left beside the target.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/file_writer.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "tests/support/temp_tree.h"
#include "tests/windows/code_page.h"

namespace {

using namespace cp936;
using platform::FileWriter;
using std::string;
using testing_support::ReadFile;
using testing_support::TempTree;

// Goes through platform::Folder, so the count follows that listing. It is 0 for an empty fixture
// root, so "." and ".." are not counted.
std::size_t CountEntries(const string& folder) {
  return platform::Folder::Open(folder).List().size();
}

TEST(FileWriter, WritesBytesUnchangedUnderCodePageNames) {
  TempTree t;
  t.folder(kCheng);
  const string path = t.path(string(kCheng) + "/" + kMou + ".txt");
  // A bare LF next to CR LF shows that no line ends are translated. The NUL is appended as a
  // std::string because a C-string literal ends at its first NUL.
  const string bytes = string(kWenJian) + "\r\n" + kCheng + "\n\x00\xFF" + string(1, '\0');
  // The second round replaces the file made in the first; a count of 1 shows nothing else was left
  // in the folder.
  for (int round = 0; round < 2; ++round) {  // a new file, then replacing it
    platform::WriteWholeFile(path, bytes);
    EXPECT_EQ(ReadFile(path), bytes);  // no line-end translation, no conversion
    EXPECT_EQ(CountEntries(t.path(kCheng)), 1u);
  }
}

// A device (NUL, in any folder) is written into; no file of that name appears.
TEST(FileWriter, DevicesAreWrittenInPlace) {
  TempTree t;
  // The root stays empty, so the 300000 bytes went to the device and no entry was created under
  // that name.
  platform::WriteWholeFile(t.path("nul"), string(300000, 'x'));
  EXPECT_EQ(CountEntries(t.root()), 0u);
}

// Each failing operation must throw ERROR_DISK_FULL for the target's path. The target must keep
// "earlier" and stay the only entry.
TEST(FileWriter, EveryFailureKeepsTheEarlierFileAndLeavesNoTwin) {
  TempTree t;
  t.file("tree.xml", "earlier");
  for (const auto failing : {platform::Op::WriteFile, platform::Op::RenameFile}) {
    // The fault lives only for one loop body, so each round fails just the one operation named in
    // `failing`.
    platform::ScopedFault fault(
        [failing](platform::Op op, std::string_view) { return op == failing ? ENOSPC : 0; });
    try {
      FileWriter w(t.path("tree.xml"));
      w.Write("partial");
      w.Commit();
      ADD_FAILURE() << "the failure was not reported";
    } catch (const platform::SystemError& e) {
      EXPECT_EQ(e.error(), ERROR_DISK_FULL);
      EXPECT_EQ(e.path(), t.path("tree.xml"));
    }
    EXPECT_EQ(ReadFile(t.path("tree.xml")), "earlier");
    EXPECT_EQ(CountEntries(t.root()), 1u);
  }
}

// The name is changed between the open and the commit: the writer replaces only the file it
// opened and checked, where it found it, and never a file that took that file's name.
TEST(FileWriter, ReplacesOnlyTheFileItOpened) {
  struct Case {
    const char* what;
    FileWriter::Presence presence;
    bool earlier;       // out.txt exists beforehand
    bool otherTakesIt;  // after the open, another file is put under out.txt
  };
  // In the first case, "earlier" ends in moved.txt and "another file" in out.txt, which makes 2
  // entries. In the second, only moved.txt remains, which makes 1 entry, so Commit did not create
  // a new out.txt.
  const Case cases[] = {
      {"the earlier file moved, another in its place", FileWriter::Presence::AtCommit, true, true},
      {"the earlier file moved, the name left free", FileWriter::Presence::AtCommit, true, false},
      {"the file made at once replaced by another", FileWriter::Presence::AtOnce, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree t;
    if (c.earlier) t.file("out.txt", "earlier");
    // The writer is opened before the moves, so they fall between its open and its Commit.
    FileWriter w(t.path("out.txt"), c.presence);
    w.Write("new");
    if (c.earlier) {
      ASSERT_TRUE(MoveFileExA(t.path("out.txt").c_str(), t.path("moved.txt").c_str(), 0));
    }
    if (c.otherTakesIt) {
      t.file("other.txt", "another file");
      ASSERT_TRUE(MoveFileExA(t.path("other.txt").c_str(), t.path("out.txt").c_str(),
                              MOVEFILE_REPLACE_EXISTING));
    }
    // Every case must throw, since the file the writer opened is no longer under its name.
    EXPECT_THROW(w.Commit(), platform::SystemError);
    EXPECT_EQ(ReadFile(t.path("out.txt")), c.otherTakesIt ? "another file" : "");
    if (c.earlier) {
      EXPECT_EQ(ReadFile(t.path("moved.txt")), "earlier");
    }
    EXPECT_EQ(CountEntries(t.root()), (c.earlier ? 1u : 0u) + (c.otherTakesIt ? 1u : 0u));
  }
}

// A missing parent folder gives ERROR_PATH_NOT_FOUND, with the path. A folder as the target gives
// ERROR_ACCESS_DENIED. An injected EROFS makes the FileWriter constructor itself throw
// ERROR_WRITE_PROTECT, before any Write.
TEST(FileWriter, ReportsCreateFailuresWithWindowsCodes) {
  TempTree t;
  t.folder("dir");
  try {
    platform::WriteWholeFile(t.path("missing/x"), "x");
    ADD_FAILURE();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(e.path(), t.path("missing/x"));
  }
  try {
    platform::WriteWholeFile(t.path("dir"), "x");
    ADD_FAILURE();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ERROR_ACCESS_DENIED);
  }
  platform::ScopedFault fault(
      [](platform::Op op, std::string_view) { return op == platform::Op::CreateFile ? EROFS : 0; });
  try {
    FileWriter w(t.path("x"));
    ADD_FAILURE();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ERROR_WRITE_PROTECT);
  }
}

// The deep path ends in the trail byte 0x5C. ".." must remove the whole last name, and a drive
// root keeps its single backslash.
TEST(Paths, CurrentFolderRoundTripThroughTrailByteNames) {
  TempTree t;
  const string deep = t.path(string(kCheng) + "/" + kMou);
  t.folder(string(kCheng) + "/" + kMou);
  const auto before = platform::CurrentFolder();
  platform::SetCurrentFolder(deep);
  EXPECT_EQ(platform::CurrentFolder(), deep);  // no separator added after the trail byte
  platform::SetCurrentFolder("..");
  EXPECT_EQ(platform::CurrentFolder(), t.path(kCheng));
  platform::SetCurrentFolder("C:\\");
  EXPECT_EQ(platform::CurrentFolder(), "C:\\");
  // The start folder is restored before the failing call, which leaves the current folder
  // unchanged.
  platform::SetCurrentFolder(before);
  try {
    platform::SetCurrentFolder(t.path("missing"));
    FAIL();
  } catch (const platform::SystemError& e) {
    // The parent exists and only the last name is missing, which gives this code rather than
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(e.error(), ERROR_FILE_NOT_FOUND);
  }
}

// The test program's own path, as GetModuleFileNameA reports it, must equal the executable folder
// joined with its file name. DataFolder returns that folder when it can be written.
TEST(Paths, ExecutableFolderHoldsTheProgram) {
  char module[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, module, MAX_PATH), 0u);
  const string folder = platform::ExecutableFolder();
  EXPECT_EQ(platform::Join(folder, "windows_files_test.exe"), module);
  EXPECT_EQ(platform::DataFolder("Test").value_or(""), folder);  // the build folder is writable
}

// The fault makes every create under the executable's folder fail, so DataFolder has to use
// APPDATA plus the name. The name ends in kCheng, so the created folder's name ends in a trail
// 0x5C.
TEST(Paths, DataFolderFallsBackToRoamingAppData) {
  const string exeFolder = platform::ExecutableFolder();
  // The probe that finds the executable's folder writable creates a file there: fail it.
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    return op == platform::Op::CreateFile && path.substr(0, exeFolder.size()) == exeFolder ? EACCES
                                                                                           : 0;
  });
  char appData[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableA("APPDATA", appData, MAX_PATH), 0u);
  const string app = string("Ramivue-test-") + kCheng;
  string problem;
  const string folder = platform::DataFolder(app, &problem).value_or("");
  EXPECT_EQ(folder, string(appData) + "\\" + app) << problem;
  EXPECT_TRUE(platform::Exists(folder));
  EXPECT_EQ(platform::DataFolder(app).value_or(""), folder);  // a second call finds it made
  // The folder is removed so that a later run starts without it.
  RemoveDirectoryA(folder.c_str());
  // A folder that cannot be made is said, with its path, and no other folder is used.
  const string blocked = string(appData) + "\\" + app + "-blocked";
  // A file stands where the folder would go, so blocked\inner cannot be made. DataFolder must
  // return no value, with a problem text that begins with that full path and ": ".
  const HANDLE file =
      CreateFileA(blocked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(platform::DataFolder(app + "-blocked\\inner", &problem));
  EXPECT_EQ(problem.rfind(blocked + "\\inner: ", 0), 0u) << problem;
  DeleteFileA(blocked.c_str());
}

}  // namespace
