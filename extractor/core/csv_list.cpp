/*
 * Writes the extraction list as CSV: a header row, then one CRLF-ended row per file with name,
 * path, size, modification time and, for a path that is not valid UTF-8, its bytes in base64. Text
 * fields that start like a formula get a leading quote unless the form is raw, and invalid bytes
 * become the replacement character. Failures to create, write or commit the file are rethrown as
 * OutputError tagged with their stage, so callers can say which went wrong.
 */
#include "extractor/core/csv_list.h"

#include <cstdio>

#include "extractor/core/output_error.h"
#include "platform/folder.h"
#include "platform/text.h"
#include "platform/time_text.h"

namespace extractor {
namespace {

platform::FileWriter Create(std::string path) {
  try {
    return platform::FileWriter(std::move(path), platform::FileWriter::Presence::AtOnce);
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Create, e);
  }
}

// The standard base64 form (RFC 4648, with padding) of `bytes`.
void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto at = [&](std::size_t k) {
    return k < bytes.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) : 0u;
  };
  // Missing bytes read as zero through at, and positions past the input become '='. Example: "Ma"
  // gives v = 0x4D6100, the digits T, W and E, and one '=', so "TWE=".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 0x3F];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 0x3F] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 0x3F] : '=';
  }
}

// A spreadsheet takes a cell starting with one of these for a formula (or, for tab and CR,
// drops them and looks at what follows).
bool StartsLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

bool AppendCsvText(std::string& out, std::string_view text, bool raw) {
  // The buffer is reused on each thread so that building a field does not allocate again. It must
  // be cleared because it still holds the previous field.
  thread_local std::string field;
  field.clear();
  if (!raw && StartsLikeFormula(text)) field += '\'';
  bool valid = true;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = platform::DecodeChar(text, i).length;
    // A length of 0 marks a byte that does not start a valid character. One byte is replaced and
    // the scan resumes at the next byte, so a bad sequence of n bytes gives n replacement
    // characters.
    if (length == 0) {
      field.append(platform::ReplacementChar());
      valid = false;
      ++i;
    } else {
      field.append(text.substr(i, length));
      i += length;
    }
  }
  AppendCsvField(out, field);
  // The result tells WriteRow whether the path needs its base64 column.
  return valid;
}

void AppendCsvField(std::string& out, std::string_view field) {
  // The tab too: a spreadsheet's import may split on it.
  if (field.find_first_of(",\"\r\n\t") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

CsvList::CsvList(std::string path, CsvForm form) : CsvList(Create(std::move(path)), form) {}

CsvList::CsvList(platform::FileWriter file, CsvForm form) : file_(std::move(file)), form_(form) {
  // The header is written at construction, so even a walk that finds no files leaves a CSV with
  // its header row.
  Append(form_.bom ? "\xEF\xBB\xBFname,path,size,modified,path_bytes\r\n"
                   : "name,path,size,modified,path_bytes\r\n");
}

void CsvList::Append(std::string_view bytes) {
  try {
    file_.Write(bytes);
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Write, e);
  }
}

void CsvList::WriteRow(std::string_view name, std::string_view path, std::uint64_t size,
                       std::int64_t modified) {
  row_.clear();
  AppendCsvText(row_, name, form_.raw);
  row_ += ',';
  // Only the path's validity decides the base64 column. An invalid name alone leaves it empty.
  const bool valid = AppendCsvText(row_, path, form_.raw);
  row_ += ',';
  row_ += std::to_string(size);
  row_ += ',';
  // An unknown time leaves the modified field empty, not a made-up date.
  if (modified != platform::kUnknownTime) platform::AppendIsoTime(row_, modified);
  row_ += ',';
  // An absolute path's base64 starts with a letter, never like a formula.
  if (!valid) AppendBase64(row_, path);
  row_ += "\r\n";
  Append(row_);
}

void CsvList::Close() {
  try {
    // A failing commit counts as a write failure, since the rows were already accepted and only
    // the finished file is lost.
    file_.Commit();
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Write, e);
  }
}

}  // namespace extractor
