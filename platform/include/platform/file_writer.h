#pragma once
// Output files. Every file the programs write goes through FileWriter, which keeps these rules:
// - links are followed by the system only, with its rules (on Linux fs.protected_symlinks: root
//   may not follow another user's link in a sticky folder that others may write), never
//   resolved by hand;
// - a path that names an existing file that is not a regular file (after following links: a
//   device, a FIFO, the pipe or socket behind /dev/stdout or /dev/fd/N) is opened and written
//   in place, never replaced;
// - anything else (a regular file, or a path that does not exist yet) is written to a twin in
//   the folder of the file it replaces that no listing of the folder shows (an unnamed file
//   where the file system has one, else a hidden name), flushed to the disk, and put in place
//   only once complete, and only over the very file found when the output was opened (or only
//   while the name is still free): when another file has taken the name meanwhile, Commit()
//   fails and that file stays. The replaced file's permission bits are kept, less the
//   set-user-ID and set-group-ID bits, and its owner and group where the process may set them;
//   a link stays a link and the file it names gets the content, and a link to nothing gets the
//   file it names made (at once; it goes again when the write fails);
// - on any failure, and on an interrupt (see interrupt.h), an earlier file stays byte for byte
//   and nothing else is left behind.
// Bytes are buffered and written in large blocks (held bytes, which the caller keeps in place,
// in the same blocks by one gathering write, uncopied); every failure is a SystemError naming
// the path as given.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PinnedFolder;

namespace detail {
struct Output;  // the backend's open file, its twin and where it goes
struct OutputDeleter {
  void operator()(Output* out) const;
};
using OutputPtr = std::unique_ptr<Output, OutputDeleter>;
}  // namespace detail

class FileWriter {
 public:
  enum class Presence {
    AtCommit,  // the target's name shows (or changes) only when Commit() succeeds
    AtOnce,    // a missing target is created empty at once, so a listing of its folder taken
               // during the write shows its name; it is removed again when the write fails
  };

  /// Opens `path` for a new content. Throws SystemError when it cannot be created.
  explicit FileWriter(std::string path, Presence presence = Presence::AtCommit);
  /// Opens `name` in the held folder `folder` (on POSIX by its descriptor: the folder's path is
  /// never looked up again). Messages name the folder's path joined with `name`.
  FileWriter(const PinnedFolder& folder, const std::string& name,
             Presence presence = Presence::AtCommit);
  /// Writes to the open descriptor `fd` (standard output, say), which is neither owned nor
  /// closed; `name` stands for it in messages.
  static FileWriter OnStream(int fd, std::string name);
  /// An uncommitted file is abandoned: its twin is removed and an earlier file stays.
  ~FileWriter();
  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&&) = delete;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Appends bytes. Throws SystemError when a write fails.
  void Write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() <= kBlock) {
      buffer_.append(bytes);
    } else {
      WriteLarge(bytes);
    }
  }
  /// Appends bytes that are written from where they are, not copied: they must stay as they
  /// are until the next Flush() or Commit() (or until the writer is dropped).
  void WriteHeld(std::string_view bytes);
  /// Writes out what is buffered and held. Throws SystemError when a write fails.
  void Flush();
  /// Writes out what is buffered and puts the file in place (a twin is flushed to the disk
  /// and renamed over the target). Throws SystemError on failure; the file is abandoned then.
  void Commit();

  /// At Commit(), the complete file is also put under `name` in the target's folder (replacing
  /// what is there) before it takes the target's place: a copy that is this writer's own, which
  /// another writer to the same target never replaces. Not for a file written in place.
  void AlsoKeepAs(std::string name) { keepAs_ = std::move(name); }

  /// The path as given (or the stream's name).
  const std::string& path() const { return path_; }

 private:
  static constexpr std::size_t kBlock = 1 << 18;
  static constexpr std::size_t kMostSpans = 1024;  // the most one gathering write takes
  FileWriter(std::string name, detail::OutputPtr output);
  void WriteLarge(std::string_view bytes);
  [[noreturn]] void Fail(int err);
  std::string path_;
  detail::OutputPtr output_;
  std::string buffer_;  // never grows past kBlock, so that spans into it stay valid
  // With held bytes: what is written before the buffer's part from `spanned_` on, in order.
  std::vector<std::string_view> spans_;
  std::size_t spanned_ = 0;
  std::size_t heldBytes_ = 0;
  std::string keepAs_;
};

/// Writes `bytes` to `path` in one go, by FileWriter's rules.
void WriteWholeFile(const std::string& path, std::string_view bytes);

/// Writes `bytes` whole to the open descriptor `fd` (retrying interrupted and short writes).
/// Throws SystemError naming `name`.
void WriteToStream(int fd, std::string_view bytes, const std::string& name);

}  // namespace platform
