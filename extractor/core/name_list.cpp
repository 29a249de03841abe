/*
 * Writes the name list through a platform::FileWriter and turns each platform::SystemError into an
 * OutputError: Create when the file is opened, Write for every later write and for the commit, so
 * callers handle one error type.
 */
#include "extractor/core/name_list.h"

#include <charconv>

#include "extractor/core/output_error.h"
#include "platform/text.h"

namespace extractor {
namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

platform::FileWriter NameList::Create(std::string path) {
  try {
    return platform::FileWriter(std::move(path), platform::FileWriter::Presence::AtOnce);
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Create, e);
  }
}

NameList::NameList(std::string path) : file_(Create(std::move(path))) {}

NameList::NameList(platform::FileWriter file) : file_(std::move(file)) {}

void NameList::Append(std::string_view bytes) {
  try {
    file_.Write(bytes);
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Write, e);
  }
}

// A name that is not displayable goes out in its display form, so it cannot break its line; the
// line end follows either way.
void NameList::WriteLine(std::string_view text, bool displayable) {
  if (displayable || platform::IsDisplayable(text)) {
    Append(text);
  } else {
    Append(platform::DisplayText(text));
  }
  Append(kLineEnd);
}

void NameList::WriteSummary(std::int32_t count) {
  char digits[16];
  // Sixteen bytes hold any 32-bit value with its sign; to_chars writes no terminator, so only the
  // bytes up to end are appended.
  const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  std::string summary = "\r\n\r\n\r\n\t\t";
  summary.append(platform::FromUtf8(kSummaryLabel)).append(digits, end).append(kLineEnd);
  Append(summary);
}

void NameList::Close() {
  try {
    file_.Commit();
  } catch (const platform::SystemError& e) {
    throw OutputError(OutputError::Stage::Write, e);
  }
}

}  // namespace extractor
