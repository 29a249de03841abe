// The file writer's primitives on Windows. Windows has no unnamed files, so a twin is a hidden
// file with a name of its own beside the target, put in place by ReplaceFile (which keeps the
// earlier file's attributes and security) or, for a new target, by MoveFileEx.
#include <windows.h>

#include <io.h>

#include <atomic>
#include <string>

#include "cleanup.h"
#include "file_backend.h"
#include "native_error.h"

namespace platform::detail {

struct Output {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool ownsFile = true;
  bool inPlace = false;
  std::string target;
  std::string twin;  // empty once placed
  int twinKey = -1;
  bool createdTarget = false;
  BY_HANDLE_FILE_INFORMATION created{};  // which file that was
  int targetKey = -1;
};

namespace {

constexpr int kTwinAttempts = 100;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Byte 0x5C may be a trail byte of a double-byte character, so the separator is searched for
// character by character.
std::string::size_type LastSeparator(const std::string& path) {
  std::string::size_type last = std::string::npos;
  for (std::string::size_type i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') {
      last = i;
    } else if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) {
      ++i;
    }
  }
  return last;
}

std::string TwinName(const std::string& target) {
  static std::atomic<unsigned> counter = 0;
  const auto sep = LastSeparator(target);
  const std::string folder = sep == std::string::npos ? "" : target.substr(0, sep + 1);
  const std::string name = sep == std::string::npos ? target : target.substr(sep + 1);
  return folder + "." + name + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++counter);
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

int CreateTwin(Output& out) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  for (int attempt = 0; attempt < kTwinAttempts; ++attempt) {
    std::string twin = TwinName(out.target);
    out.file = CreateFileA(twin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (out.file != INVALID_HANDLE_VALUE) {
      out.twinKey = AddRemoval([twin] { DeleteFileA(twin.c_str()); });
      out.twin = std::move(twin);
      return 0;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  return ERROR_FILE_EXISTS;
}

// Removes `target` only while it is the empty file `made` that this process created.
void RemoveIfStillMadeHere(const std::string& target, const BY_HANDLE_FILE_INFORMATION& made) {
  HANDLE h = CreateFileA(target.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShare, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION now{};
  if (GetFileInformationByHandle(h, &now) &&
      now.dwVolumeSerialNumber == made.dwVolumeSerialNumber &&
      now.nFileIndexHigh == made.nFileIndexHigh && now.nFileIndexLow == made.nFileIndexLow &&
      now.nFileSizeHigh == 0 && now.nFileSizeLow == 0) {
    // Deleted through the handle that was checked, so no other file can take its place first.
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
  }
  CloseHandle(h);
}

int CreateTarget(Output& out) {
  const std::lock_guard<std::mutex> guard(CleanupLock());
  HANDLE h = CreateFileA(out.target.c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 0 : LastError();
  const BOOL known = GetFileInformationByHandle(h, &out.created);
  CloseHandle(h);
  if (!known) return 0;  // a file whose identity is unknown is never removed
  out.createdTarget = true;
  out.targetKey = AddRemoval(
      [target = out.target, made = out.created] { RemoveIfStillMadeHere(target, made); });
  return 0;
}

// The twin loses its hidden mark before it takes the target's place.
int Unhide(HANDLE file) {
  FILE_BASIC_INFO info{};
  info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info) ? 0 : LastError();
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
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return ERROR_ACCESS_DENIED;  // what creating a file over a folder gives
  if (createAtOnce) {
    if (int err = CreateTarget(*out)) return err;
  }
  if (int err = CreateTwin(*out)) return err;
  result = std::move(out);
  return 0;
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

int Finish(Output& out) {
  if (out.inPlace) return 0;
  if (!FlushFileBuffers(out.file)) return LastError();
  if (int err = Unhide(out.file)) return err;
  const BOOL closed = CloseHandle(out.file);
  out.file = INVALID_HANDLE_VALUE;
  return closed ? 0 : LastError();
}

int Place(Output& out) {
  if (out.inPlace) return 0;
  const bool exists = GetFileAttributesA(out.target.c_str()) != INVALID_FILE_ATTRIBUTES;
  // ReplaceFile keeps the earlier file's attributes and security; a new target is moved.
  BOOL placed = FALSE;
  if (exists)
    placed = ReplaceFileA(out.target.c_str(), out.twin.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (!placed)
    placed = MoveFileExA(out.twin.c_str(), out.target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!placed) return LastError();
  DropRemoval(out.twinKey);
  DropRemoval(out.targetKey);
  out.twin.clear();
  out.twinKey = out.targetKey = -1;
  out.createdTarget = false;
  return 0;
}

void Release(Output* out) {
  if (out->ownsFile && out->file != INVALID_HANDLE_VALUE) CloseHandle(out->file);
  if (!out->inPlace) {
    const std::lock_guard<std::mutex> guard(CleanupLock());
    if (!out->twin.empty()) DeleteFileA(out->twin.c_str());
    if (out->createdTarget) RemoveIfStillMadeHere(out->target, out->created);
    DropRemoval(out->twinKey);
    DropRemoval(out->targetKey);
  }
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
