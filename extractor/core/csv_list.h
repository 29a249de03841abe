#pragma once
// The list as CSV (RFC 4180) in place of its lines: a header "name,path,size,modified,path_bytes",
// then one record per listed file, every record ending in CR LF, and no summary. Names are kept
// exactly: a field holding a comma, a double quote, a line feed, a carriage return or a tab is
// quoted (its quotes doubled), so every record is one file however its name reads. A byte that
// begins no character of the narrow encoding is written as U+FFFD, and the record's
// "path_bytes" then holds the path's raw bytes in base64 (empty for every other record, so the
// header is the same for every list). A name or path that a spreadsheet would take for a formula
// (its first character "=", "+", "-", "@", a tab or a carriage return) gets a "'" in front, as
// the OWASP guidance on CSV injection advises, unless the list is raw. The file is made as the
// name list is.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_writer.h"

namespace extractor {

/// How the fields are written.
struct CsvForm {
  bool raw = false;  // no "'" before a field that starts like a formula: for scripts
  bool bom = false;  // a UTF-8 byte-order mark first, for spreadsheets that guess the encoding
};

/// Appends `field` as one CSV field, exactly (quoted when it must be).
void AppendCsvField(std::string& out, std::string_view field);

/// Appends `text` as one CSV field: invalid bytes as U+FFFD; unless `raw`, with a "'" in front
/// when its first character would make a spreadsheet cell a formula. Returns false when an
/// invalid byte was met.
bool AppendCsvText(std::string& out, std::string_view text, bool raw);

class CsvList {
 public:
  /// Starts the list for `path` as NameList does (its name exists from now on) and writes the
  /// header (after the byte-order mark when asked for). Throws OutputError (Create).
  explicit CsvList(std::string path, CsvForm form = {});
  /// Starts the list on `file` (standard output, say) and writes the header.
  explicit CsvList(platform::FileWriter file, CsvForm form = {});

  /// One record: `name` as the list's line would hold it, the file's full path, its size and
  /// its time of last change (platform::kUnknownTime: an empty field). Throws OutputError
  /// (Write).
  void WriteRow(std::string_view name, std::string_view path, std::uint64_t size,
                std::int64_t modified);

  /// Puts the list in place, as NameList::Close does. Throws OutputError (Write).
  void Close();

  const std::string& path() const { return file_.path(); }

 private:
  void Append(std::string_view bytes);
  platform::FileWriter file_;
  CsvForm form_;
  std::string row_;
};

}  // namespace extractor
