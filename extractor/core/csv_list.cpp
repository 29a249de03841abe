#include "extractor/core/csv_list.h"

#include <cstdio>

#include "extractor/core/output_error.h"
#include "platform/text.h"

namespace extractor {
namespace {

platform::FileWriter Create(std::string path) {
  try {
    return platform::FileWriter(std::move(path), platform::FileWriter::Presence::AtOnce);
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Create, e);
  }
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), without the C library's time
// zone state.
void CivilFromDays(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendIsoTime(std::string& out, std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(y), m,
                d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  out += text;
}

CsvList::CsvList(std::string path) : CsvList(Create(std::move(path))) {}

CsvList::CsvList(platform::FileWriter file) : file_(std::move(file)) {
  Append("name,path,size,modified\r\n");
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
  AppendCsvField(row_,
                 platform::IsDisplayable(name) ? std::string(name) : platform::DisplayText(name));
  row_ += ',';
  AppendCsvField(row_,
                 platform::IsDisplayable(path) ? std::string(path) : platform::DisplayText(path));
  row_ += ',';
  row_ += std::to_string(size);
  row_ += ',';
  AppendIsoTime(row_, modified);
  row_ += "\r\n";
  Append(row_);
}

void CsvList::Close() {
  try {
    file_.Commit();
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Write, e);
  }
}

}  // namespace extractor
