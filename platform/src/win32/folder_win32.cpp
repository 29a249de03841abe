#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "native_error.h"
#include "platform/error.h"
#include "platform/folder.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Junctions and directory symbolic links point elsewhere; other reparse points (cloud files,
// deduplicated folders) are the folder itself.
bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_MOUNT_POINT || tag == IO_REPARSE_TAG_SYMLINK;
}

EntryKind KindOf(const WIN32_FIND_DATAA& data) {
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return EntryKind::File;
  const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return reparse && IsLinkTag(data.dwReserved0) ? EntryKind::FolderLink : EntryKind::Folder;
}

EntryType TypeOf(const WIN32_FIND_DATAA& data) {
  const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return reparse && IsLinkTag(data.dwReserved0) ? EntryType::Link : EntryType::Plain;
}

// The head of the reparse data of a symbolic link or a junction, as the I/O control gives it
// (the header that declares it is the driver kit's).
struct LinkReparseData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
};

// The link's text in `buffer` (`size` bytes), from its print name (the form a user gave), else
// its substitute name.
std::wstring LinkText(const char* buffer, DWORD size) {
  LinkReparseData head;
  if (size < sizeof head) return {};
  std::memcpy(&head, buffer, sizeof head);
  // A symbolic link's names follow a flags field; a junction's follow the head at once.
  const std::size_t names = sizeof head + (head.tag == IO_REPARSE_TAG_SYMLINK ? 4 : 0);
  const WORD offset = head.printLength ? head.printOffset : head.substituteOffset;
  const WORD length = head.printLength ? head.printLength : head.substituteLength;
  if (names + offset + length > size) return {};
  std::wstring text(length / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), buffer + names + offset, text.size() * sizeof(wchar_t));
  return text;
}

std::uint64_t SizeOf(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Opens `path` the way entering it as the current folder does (the right to traverse it), and
// checks that it is a folder. `ownLinks` opens a link itself rather than its target, so that a
// link can be refused. Returns the handle, or INVALID_HANDLE_VALUE with `err` set.
HANDLE Enter(const std::string& path, bool ownLinks, int& err) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (ownLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE h = CreateFileA(path.c_str(), FILE_TRAVERSE | SYNCHRONIZE, kShareAll, nullptr,
                         OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err = detail::LastError();
    return h;
  }
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info)) {
    err = detail::LastError();
  } else if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    err = ERROR_DIRECTORY;
  } else if (ownLinks && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
             IsLinkTag(info.ReparseTag)) {
    err = ERROR_PATH_NOT_FOUND;  // as a link is refused on POSIX: "Invalid filename"
  } else {
    return h;
  }
  CloseHandle(h);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

Folder Folder::Open(const std::string& path) {
  if (const int err = detail::InjectedCode(Op::OpenFolder, path)) throw SystemError(err, path);
  int err = 0;
  // The root of a walk may itself be reached through links; only children are never followed.
  HANDLE h = Enter(path, false, err);
  if (h == INVALID_HANDLE_VALUE) throw SystemError(err, path);
  return Folder(reinterpret_cast<std::intptr_t>(h), path);
}

Folder Folder::OpenChild(std::string_view name, std::string childPath, bool followLink) const {
  if (const int err = detail::InjectedCode(Op::OpenFolder, childPath)) {
    throw SystemError(err, childPath);
  }
  int err = 0;
  HANDLE h = Enter(Join(path_, name), !followLink, err);
  if (h == INVALID_HANDLE_VALUE) throw SystemError(err, std::move(childPath));
  return Folder(reinterpret_cast<std::intptr_t>(h), std::move(childPath));
}

std::vector<Entry> Folder::List(int* err) const {
  std::vector<Entry> entries;
  ListInto(entries, err);
  return entries;
}

void Folder::ListInto(std::vector<Entry>& entries, int* err,
                      const std::atomic<bool>* cancel) const {
  std::size_t used = 0;
  if (err) *err = 0;
  if (const int injected = detail::InjectedCode(Op::ListFolder, path_)) {
    if (err) *err = injected;
    entries.clear();
    return;
  }
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(Join(path_, "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    // A drive root has no "." entry, so an empty one matches nothing: that is no failure.
    const int code = detail::LastError();
    if (err && code != ERROR_FILE_NOT_FOUND) *err = code;
    entries.clear();
    return;
  }
  bool cancelled = false;
  do {
    if (IsDotOrDotDot(data.cFileName)) continue;
    if (used % 256 == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      break;
    }
    Entry& e = used < entries.size() ? entries[used] : entries.emplace_back();
    ++used;
    e.name.assign(data.cFileName);
    e.kind = KindOf(data);
    e.type = TypeOf(data);
    e.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    e.system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  } while (FindNextFileA(find, &data));
  const int code = detail::LastError();
  if (err && code != ERROR_NO_MORE_FILES) *err = code;
  if (err && cancelled) *err = ERROR_CANCELLED;
  FindClose(find);
  entries.resize(used);
}

FileInfo Folder::Info(std::string_view name) const {
  const std::string path = Join(path_, name);
  // Opening the file follows a link to what it names.
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (ok) {
      // FILETIME counts 100 ns steps from 1601; 11644473600 s lie between 1601 and 1970.
      const std::int64_t ticks = static_cast<std::int64_t>(
          SizeOf(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
      return {SizeOf(info.nFileSizeHigh, info.nFileSizeLow),
              (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0,
              ticks / 10000000 - 11644473600LL, 0};
    }
  }
  // Files the system keeps locked (pagefile.sys) cannot be opened, and a broken link has no
  // target; their listing entry still tells (size 0 for a link).
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return {0, false, kUnknownTime, static_cast<int>(GetLastError())};
  FindClose(find);
  return {SizeOf(data.nFileSizeHigh, data.nFileSizeLow),
          (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0, kUnknownTime, 0};
}

std::optional<std::string> LinkTarget(const std::string& path, int* err) {
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (err) *err = detail::LastError();
    return std::nullopt;
  }
  std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  const bool ok = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), &size, nullptr) != 0;
  const int code = ok ? 0 : detail::LastError();
  CloseHandle(h);
  DWORD tag = 0;
  if (ok && size >= sizeof tag) std::memcpy(&tag, buffer.data(), sizeof tag);
  if (!ok || !IsLinkTag(tag)) {
    if (err) *err = ok ? ERROR_NOT_A_REPARSE_POINT : code;
    return std::nullopt;
  }
  const std::wstring wide = LinkText(buffer.data(), size);
  const int units = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string target(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), units, target.data(), bytes, nullptr, nullptr);
  if (err) *err = 0;
  return target;
}

Folder::Folder(Folder&& other) noexcept : native_(other.native_), path_(std::move(other.path_)) {
  other.native_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = other.native_;
    path_ = std::move(other.path_);
    other.native_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

}  // namespace platform
