#pragma once
// The tree as one JSON document, in the shape tree(1) gives with -J: an array holding the root
// folder and a closing report.
//   [
//     {"type":"directory","name":"/root","contents":[
//       {"type":"file","name":"a.txt","size":12},
//       {"type":"directory","name":"sub","error":"File access denied","contents":[]},
//       {"type":"link","name":"up","target":".."},
//       {"type":"fifo","name":"pipe"}
//     ]},
//     {"type":"report","directories":1,"files":1}
//   ]
// Names are UTF-8 text with JSON's escapes; a name that is not valid text in the narrow
// encoding shows its invalid bytes as U+FFFD, as the text tree does, and carries its raw bytes
// as "name_bytes" (base64). A link carries what it holds as "target" (and "target_bytes"
// likewise), read when its item is written; a link to a folder counts as a directory in the
// report, the other links, FIFOs, sockets and devices ("char", "block") as files. The document goes
// through one platform::FileWriter, so a file is replaced only when whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lister/core/tree_events.h"
#include "platform/file_writer.h"

namespace lister {

/// Appends `text` (narrow encoding) as the inside of a JSON string: a double quote, a
/// backslash and the characters below 0x20 escaped, every character as UTF-8, each byte that
/// begins no character as U+FFFD. Returns false when such a byte was met.
bool AppendJsonString(std::string& out, std::string_view text);

/// Appends the standard base64 form (RFC 4648, with padding) of `bytes`.
void AppendBase64(std::string& out, std::string_view bytes);

class JsonTree : public TreeEvents {
 public:
  /// Opens file `path`. A failure to create it is kept: Failed() tells, Finish() reports it.
  explicit JsonTree(std::string path);
  /// Writes to `file` (standard output, say) instead.
  JsonTree(std::string name, platform::FileWriter file);

  void OpenFolder(std::string_view path, std::string_view name) override;
  void FolderSize(std::uint64_t bytes) override { folderSize_ = bytes; }
  void File(std::string_view name, std::optional<std::uint64_t> size) override;
  void CloseFolder() override;
  void SkippedFolder(std::string_view path, std::string_view name, int error) override;
  void Special(std::string_view path, std::string_view name, platform::EntryType type, bool folder,
               std::optional<std::uint64_t> size) override;
  /// The next file's "modified", ISO 8601 in UTC ("2026-12-17T12:32:25Z").
  void Modified(std::int64_t seconds) override;

  /// The snapshot's form (--time), before the first event: the root object gets
  /// "snapshot_version" before its "contents", and a link to a folder an empty "contents", so
  /// it stays among the folders as the walk lists it and a comparison reads it in that order.
  void WriteSnapshot() { snapshot_ = true; }

  bool Failed() const { return error_ != 0; }
  /// The errno of the first failure, 0 while none.
  int error() const { return error_; }

  /// Closes the folders still open, writes the report and puts the file in place. Returns ""
  /// or the message naming the file and the reason. A JsonTree destroyed without Finish()
  /// leaves an earlier file as it was.
  std::string Finish();

  const std::string& path() const { return path_; }

 private:
  void BeginItem();
  void AppendName(std::string_view name);
  /// `key` and its text, with `key`_bytes when the text is not valid.
  void AppendText(std::string_view key, std::string_view text);
  void Flush();
  void AppendModified();

  std::string path_;
  std::optional<platform::FileWriter> file_;
  int error_ = 0;
  std::vector<bool> hasItems_;  // per open level: an item was written into its array
  std::uint64_t directories_ = 0;
  std::uint64_t files_ = 0;
  std::string buffer_;
  std::optional<std::uint64_t> folderSize_;  // for the next directory object
  std::optional<std::int64_t> modified_;     // told for the entry written next
  bool snapshot_ = false;
};

}  // namespace lister
