#pragma once
// The list as CSV (RFC 4180) in place of its lines: a header "name,path,size,modified", then
// one record per listed file, every record ending in CR LF, and no summary. A field holding a
// comma or a double quote is quoted, its quotes doubled; names the system cannot show as they
// are get their display form, as in the list's lines. The file is made as the name list is.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_writer.h"

namespace extractor {

/// Appends `field` as one CSV field.
void AppendCsvField(std::string& out, std::string_view field);

/// Appends `seconds` since 1970-01-01 00:00:00 UTC as ISO 8601 in UTC: 2026-12-17T12:32:25Z.
void AppendIsoTime(std::string& out, std::int64_t seconds);

class CsvList {
 public:
  /// Starts the list for `path` as NameList does (its name exists from now on) and writes the
  /// header. Throws OutputError (Create).
  explicit CsvList(std::string path);
  /// Starts the list on `file` (standard output, say) and writes the header.
  explicit CsvList(platform::FileWriter file);

  /// One record: `name` as the list's line would hold it, the file's full path, its size and
  /// its time of last change. Throws OutputError (Write).
  void WriteRow(std::string_view name, std::string_view path, std::uint64_t size,
                std::int64_t modified);

  /// Puts the list in place, as NameList::Close does. Throws OutputError (Write).
  void Close();

  const std::string& path() const { return file_.path(); }

 private:
  void Append(std::string_view bytes);
  platform::FileWriter file_;
  std::string row_;
};

}  // namespace extractor
