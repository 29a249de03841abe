// The file writer's primitives on Windows. Windows has no unnamed files, so a twin is a hidden
// file with a name of its own beside the file it replaces.
//
// The file to replace is the one the system opened for the target's path (following its links
// as any open does), noted by its volume and file index and the full path the system gave for
// it. At Place it is opened there again and must still be that file: it is renamed aside through
// that handle, the twin takes its name only while the name is free, and the earlier file is then
// deleted through the same handle. No other file is ever replaced or deleted. Renames give the
// new name as a full path, the form the rename call documents.
#include <windows.h>

#include <aclapi.h>
#include <io.h>

#include <atomic>
#include <string>
#include <vector>

#include "ansi.h"
#include "cleanup.h"
#include "file_backend.h"
#include "native_error.h"

namespace platform::detail {

struct Output {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool ownsFile = true;
  bool inPlace = false;
  std::string target;
  std::wstring twin;  // full path; empty once placed
  int twinKey = -1;
  // The file found at the target (or made there), which alone the twin may replace: where the
  // system said it lay when it was opened, and which file it was. No handle is kept, so that
  // others may still open, rename, replace or delete it meanwhile.
  bool hasEarlier = false;
  std::wstring earlierPath;
  BY_HANDLE_FILE_INFORMATION earlierInfo{};
  bool createdTarget = false;  // that file was made here, empty, ahead of its content
  int targetKey = -1;
};

namespace {

constexpr int kTwinAttempts = 100;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Enough to tell which file a handle holds, and to stand in nobody's way.
constexpr DWORD kIdentity = FILE_READ_ATTRIBUTES | SYNCHRONIZE;

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool IsEmpty(const BY_HANDLE_FILE_INFORMATION& info) {
  return info.nFileSizeHigh == 0 && info.nFileSizeLow == 0;
}

// Byte 0x5C may be a trail byte of a double-byte character, so the separator is searched for
// character by character.
std::string::size_type LastSeparator(const std::string& path) {
  std::string::size_type last = std::string::npos;
  for (std::string::size_type i = 0; i < path.size(); i += CharLength(path, i)) {
    if (path[i] == '\\' || path[i] == '/') last = i;
  }
  return last;
}

std::wstring::size_type LastSeparator(const std::wstring& path) {
  return path.find_last_of(L"\\/");
}

// The full path under which the system now knows the file open as `h`; empty if it cannot say.
std::wstring FinalPath(HANDLE h) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring FolderOf(const std::wstring& path) {
  const auto sep = LastSeparator(path);
  return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

std::wstring HiddenName(const std::wstring& folder, const std::wstring& name, const char* role) {
  static std::atomic<unsigned> counter = 0;
  return folder + L"." + name +
         ToWide(std::string(role) + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter));
}

// Renames the file open as `h` to the full path `to`, never over another file.
bool RenameTo(HANDLE h, const std::wstring& to) {
  const std::size_t bytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> block(sizeof(FILE_RENAME_INFO) + bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(bytes);
  to.copy(info->FileName, to.size());
  info->FileName[to.size()] = L'\0';
  return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(block.size()));
}

bool DeleteOpenFile(HANDLE h) {
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
}

// An existing file that is not a disk file (a device such as NUL or CON, a named pipe).
bool IsDevice(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, kShare, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  return type != FILE_TYPE_DISK;
}

// Opens the file at `path` again, for `access`, and only while it is still the earlier file;
// INVALID_HANDLE_VALUE otherwise, with the last error set.
HANDLE ReopenEarlier(const Output& out, DWORD access) {
  HANDLE h =
      CreateFileW(out.earlierPath.c_str(), access, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) || !SameFile(info, out.earlierInfo)) {
    CloseHandle(h);
    SetLastError(ERROR_FILE_NOT_FOUND);  // another file: nothing there is ours to replace
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Removes the file `earlier` made here while it still lies where it was made, is that very
// file and is still empty.
void RemoveIfStillMadeHere(const Output& out) {
  HANDLE h = ReopenEarlier(out, DELETE | FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION now{};
  // Deleted through the handle that was checked, so no other file can take its place first.
  if (GetFileInformationByHandle(h, &now) && IsEmpty(now)) DeleteOpenFile(h);
  CloseHandle(h);
}

// Notes the file open as `h` as the earlier file: which file it is and where it lies. Closes `h`.
int NoteEarlier(Output& out, HANDLE h) {
  int err = GetFileInformationByHandle(h, &out.earlierInfo) ? 0 : LastError();
  if (err == 0 && (out.earlierInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    err = ERROR_ACCESS_DENIED;  // what creating a file over a folder gives
  if (err == 0) out.earlierPath = FinalPath(h);
  if (err == 0 && out.earlierPath.empty()) err = LastError();
  CloseHandle(h);
  out.hasEarlier = err == 0;
  return err;
}

// Opens the existing target; ERROR_FILE_NOT_FOUND when there is none.
int OpenEarlier(Output& out) {
  // Opened without backup semantics, so that a folder is refused as a file open refuses it.
  HANDLE h = CreateFileA(out.target.c_str(), kIdentity, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  if (int err = NoteEarlier(out, h)) return err;
  // A file the process may not write (read-only, or denied) is not replaced behind its back.
  HANDLE check = ReopenEarlier(out, FILE_WRITE_DATA | DELETE);
  if (check == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(check);
  return 0;
}

// Creates the missing target empty, so that a listing of its folder shows its name.
int CreateTarget(Output& out) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  HANDLE h = CreateFileA(out.target.c_str(), kIdentity | GENERIC_WRITE, kShare, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  if (int err = NoteEarlier(out, h)) return err;
  out.createdTarget = true;
  out.targetKey = AddRemoval([&out] { RemoveIfStillMadeHere(out); });
  return 0;
}

// The earlier file's access rules go to the twin, as a replacement keeps them.
void KeepSecurity(const Output& out) {
  HANDLE h = ReopenEarlier(out, READ_CONTROL);
  if (h == INVALID_HANDLE_VALUE) return;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                      nullptr, &descriptor) == ERROR_SUCCESS) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    SetSecurityInfo(out.file, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
  }
  CloseHandle(h);
}

// The twin: in the folder of the earlier file where there is one, else beside the target.
int CreateTwin(Output& out) {
  std::wstring folder, name;
  if (out.hasEarlier) {
    folder = FolderOf(out.earlierPath);
    name = out.earlierPath.substr(folder.size());
  } else {
    const auto sep = LastSeparator(out.target);
    folder = sep == std::string::npos ? L"" : ToWide(out.target.substr(0, sep + 1));
    name = ToWide(sep == std::string::npos ? out.target : out.target.substr(sep + 1));
  }
  const std::lock_guard<std::mutex> guard(CleanupLock());
  for (int attempt = 0; attempt < kTwinAttempts; ++attempt) {
    std::wstring twin = HiddenName(folder, name, ".tmp-");
    out.file = CreateFileW(twin.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (out.file != INVALID_HANDLE_VALUE) {
      // Deleted through its handle, so only the twin itself can go, wherever it lies by then.
      out.twinKey = AddRemoval([file = out.file] { DeleteOpenFile(file); });
      out.twin = std::move(twin);
      return 0;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  return ERROR_FILE_EXISTS;
}

// The twin loses its hidden mark before it takes the target's place; a replacing twin takes
// the earlier file's attributes.
int Unhide(const Output& out) {
  FILE_BASIC_INFO info{};
  info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (out.hasEarlier && !out.createdTarget) {
    const DWORD kept = out.earlierInfo.dwFileAttributes &
                       (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept != 0) info.FileAttributes = kept;
  }
  return SetFileInformationByHandle(out.file, FileBasicInfo, &info, sizeof info) ? 0 : LastError();
}

// The twin takes the name of the earlier file, and only of that file: the earlier file is moved
// aside through its own handle, the twin takes the freed name, and the earlier file is deleted.
int Replace(Output& out) {
  HANDLE earlier = ReopenEarlier(out, DELETE | FILE_READ_ATTRIBUTES);
  if (earlier == INVALID_HANDLE_VALUE) return LastError();
  const std::wstring folder = FolderOf(out.earlierPath);
  const std::wstring twinNow = FinalPath(out.file);
  int err = 0;
  if (twinNow.empty() || !SamePath(FolderOf(twinNow), folder)) {
    err = ERROR_FILE_NOT_FOUND;  // the twin was moved away from the earlier file's folder
  } else {
    const std::wstring aside = HiddenName(folder, out.earlierPath.substr(folder.size()), ".old-");
    if (!RenameTo(earlier, aside)) {
      err = LastError();
    } else if (!RenameTo(out.file, out.earlierPath)) {
      err = LastError();
      RenameTo(earlier, out.earlierPath);  // back, unless another file took the name meanwhile
    } else {
      DeleteOpenFile(earlier);
    }
  }
  CloseHandle(earlier);
  return err;
}

}  // namespace

int OpenOutput(const std::string& path, bool createAtOnce, OutputPtr& result) {
  OutputPtr out(new Output);
  out->target = path;
  if (IsDevice(path)) {
    out->inPlace = true;
    out->file = CreateFileA(path.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out->file == INVALID_HANDLE_VALUE) return LastError();
    result = std::move(out);
    return 0;
  }
  int err = ERROR_FILE_EXISTS;
  // Starts again when another file takes the free name between the look and the creation.
  for (int attempt = 0; attempt < kTwinAttempts && err == ERROR_FILE_EXISTS; ++attempt) {
    err = OpenEarlier(*out);
    if (err == ERROR_FILE_NOT_FOUND && !out->hasEarlier)
      err = createAtOnce ? CreateTarget(*out) : 0;
  }
  if (err == 0) err = CreateTwin(*out);
  if (err != 0) return err;
  if (out->hasEarlier && !out->createdTarget) KeepSecurity(*out);
  result = std::move(out);
  return 0;
}

int OpenOutputIn(int, const std::string&, const std::string& path, bool createAtOnce,
                 OutputPtr& result) {
  return OpenOutput(path, createAtOnce, result);
}

OutputPtr StreamOutput(int fd) {
  OutputPtr out(new Output);
  out->file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  out->ownsFile = false;
  out->inPlace = true;
  return out;
}

int WriteAll(Output& out, std::string_view bytes) {
  constexpr std::size_t kChunk = 1 << 20;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(left < kChunk ? left : kChunk);
    DWORD written = 0;
    if (!WriteFile(out.file, data, chunk, &written, nullptr)) return LastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    left -= written;
  }
  return 0;
}

int WriteAllSpans(Output& out, const std::string_view* spans, std::size_t count) {
  // No gathering write for an ordinary handle: the small spans are joined into one call.
  constexpr std::size_t kJoined = 1 << 18;
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (joined.size() + spans[i].size() > kJoined && !joined.empty()) {
      if (int err = WriteAll(out, joined)) return err;
      joined.clear();
    }
    if (spans[i].size() >= kJoined) {
      if (int err = WriteAll(out, spans[i])) return err;
    } else {
      joined.append(spans[i]);
    }
  }
  return joined.empty() ? 0 : WriteAll(out, joined);
}

int Finish(Output& out) {
  if (out.inPlace) return 0;
  if (!FlushFileBuffers(out.file)) return LastError();
  return Unhide(out);
}

int KeepAs(Output& out, const std::string& name) {
  if (out.inPlace) return 0;
  const std::wstring twinNow = FinalPath(out.file);
  if (twinNow.empty()) return LastError();
  FlushFileBuffers(out.file);
  if (!CopyFileW(twinNow.c_str(), (FolderOf(twinNow) + ToWide(name)).c_str(), FALSE)) {
    return LastError();
  }
  return 0;
}

int Place(Output& out) {
  if (out.inPlace) return 0;
  int err = 0;
  if (out.hasEarlier) {
    err = Replace(out);
  } else {
    // A new target: the twin takes the name beside it only while the name is still free.
    const std::wstring twinNow = FinalPath(out.file);
    const auto sep = LastSeparator(out.target);
    const std::wstring name =
        ToWide(sep == std::string::npos ? out.target : out.target.substr(sep + 1));
    if (twinNow.empty()) {
      err = LastError();
    } else if (!RenameTo(out.file, FolderOf(twinNow) + name)) {
      err = LastError();
    }
  }
  if (err != 0) return err;
  DropRemoval(out.twinKey);
  DropRemoval(out.targetKey);
  out.twin.clear();
  out.twinKey = out.targetKey = -1;
  out.createdTarget = false;
  return 0;
}

void Release(Output* out) {
  if (!out->inPlace) {
    const std::lock_guard<std::mutex> guard(CleanupLock());
    if (!out->twin.empty() && out->file != INVALID_HANDLE_VALUE) DeleteOpenFile(out->file);
    if (out->createdTarget) RemoveIfStillMadeHere(*out);
    DropRemoval(out->twinKey);
    DropRemoval(out->targetKey);
  }
  if (out->ownsFile && out->file != INVALID_HANDLE_VALUE) CloseHandle(out->file);
  delete out;
}

int Injected(Op op, std::string_view path) { return InjectedCode(op, path); }

int ClosedError() { return ERROR_INVALID_HANDLE; }

void RemovePath(const std::string& path, bool folder) {
  if (folder) {
    RemoveDirectoryA(path.c_str());
  } else {
    DeleteFileA(path.c_str());
  }
}

}  // namespace platform::detail
