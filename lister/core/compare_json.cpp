/*
 * Streams a comparison report as one JSON array through a buffer: BeginFolder opens a folder
 * object, Entry writes a leaf, EndFolder closes the innermost folder, and Finish closes any left
 * open, appends a report object of counts and commits the file. hasItems_ holds one flag per open
 * array; each flag tells whether a comma is due, and the stack's size sets the indent. The first
 * write error is kept, the file is dropped, and later output is discarded until Finish returns the
 * message.
 */
#include "lister/core/compare_json.h"

#include <algorithm>

#include "lister/core/iso_time.h"
#include "lister/core/json_tree.h"
#include "lister/core/messages.h"
#include "platform/error.h"

namespace lister {
namespace {

constexpr std::size_t kMaxIndent = 64;  // deeper levels share one indent, as the listing's

void AppendNumber(std::string& out, std::string_view key, std::uint64_t value) {
  out.append(",\"").append(key).append("\":").append(std::to_string(value));
}

void AppendTime(std::string& out, std::string_view key, std::int64_t seconds) {
  out.append(",\"").append(key).append("\":\"");
  AppendListingTime(out, seconds);
  out += '"';
}

}  // namespace

// A file that cannot be created leaves file_ empty and error_ set; the buffer is still built, and
// each flush just clears it.
CompareJson::CompareJson(std::string path) : path_(std::move(path)) {
  try {
    file_.emplace(path_);
  } catch (const platform::SystemError& e) {
    error_ = e.error();
  }
  // The outer array and its flag form the bottom level, which Finish never pops.
  buffer_.push_back('[');
  hasItems_.push_back(false);
}

void CompareJson::BeginItem() {
  if (hasItems_.back()) buffer_ += ',';
  hasItems_.back() = true;
  buffer_ += '\n';
  // Two spaces per open array, capped at 128: inside one folder the stack holds 2 flags, so an
  // item gets 4 spaces.
  buffer_.append(2 * std::min(hasItems_.size(), kMaxIndent), ' ');
}

void CompareJson::AppendEntry(const ReportedEntry& entry) {
  buffer_.append("{\"type\":\"").append(EntryTypeName(entry.type)).append("\",\"name\":\"");
  // When the name is not valid for a JSON string, its raw bytes are also added in Base64 under
  // name_bytes.
  const bool valid = AppendJsonString(buffer_, entry.name);
  buffer_ += '"';
  if (!valid) {
    buffer_ += ",\"name_bytes\":\"";
    AppendBase64(buffer_, entry.name);
    buffer_ += '"';
  }
  // Folders never get a size or a time, even when the entry carries them.
  if (entry.size && !entry.folder) AppendNumber(buffer_, "size", *entry.size);
  if (entry.modified && !entry.folder) AppendTime(buffer_, "modified", *entry.modified);
  if (entry.change != Change::None) {
    buffer_.append(",\"change\":\"").append(ChangeName(entry.change)).append("\"");
  }
  // Old values are written only for changed entries.
  if (entry.change == Change::Changed) {
    if (entry.oldSize) AppendNumber(buffer_, "old_size", *entry.oldSize);
    if (entry.oldModified) AppendTime(buffer_, "old_modified", *entry.oldModified);
  }
}

void CompareJson::BeginFolder(const ReportedEntry& folder) {
  BeginItem();
  AppendEntry(folder);
  buffer_ += ",\"contents\":[";
  // The object stays open: EndFolder writes the "]}" that closes both the contents and the
  // folder's object.
  hasItems_.push_back(false);
}

void CompareJson::Entry(const ReportedEntry& entry) {
  BeginItem();
  AppendEntry(entry);
  buffer_ += '}';
  Flush();
}

void CompareJson::EndFolder() {
  const bool any = hasItems_.back();
  hasItems_.pop_back();
  if (any) {
    buffer_ += '\n';
    // The flag is popped first, so the bracket takes the parent's indent; an empty folder closes
    // on the same line as "[]}".
    buffer_.append(2 * std::min(hasItems_.size(), kMaxIndent), ' ');
  }
  buffer_ += "]}";
  Flush();
}

void CompareJson::Flush(bool always) {
  // Below 65536 bytes nothing is written unless forced.
  if (buffer_.size() < (1 << 16) && !always) return;
  if (file_) {
    try {
      file_->Write(buffer_);
    } catch (const platform::SystemError& e) {
      error_ = e.error();
      // Dropping the file means later flushes only clear the buffer, so error_ keeps the first
      // failure.
      file_.reset();
    }
  }
  buffer_.clear();
}

std::string CompareJson::Finish(const CompareCounts& counts) {
  while (hasItems_.size() > 1) EndFolder();
  BeginItem();
  buffer_ += "{\"type\":\"report\"";
  AppendNumber(buffer_, "added", counts.added);
  AppendNumber(buffer_, "removed", counts.removed);
  AppendNumber(buffer_, "changed", counts.changed);
  AppendNumber(buffer_, "grown", counts.grown);
  AppendNumber(buffer_, "shrunk", counts.shrunk);
  // The uncompared count is written only when it is not zero.
  if (counts.uncompared) AppendNumber(buffer_, "uncompared", counts.uncompared);
  buffer_ += "}\n]\n";
  Flush(true);
  if (file_) {
    try {
      file_->Commit();
    } catch (const platform::SystemError& e) {
      error_ = e.error();
    }
    file_.reset();
  }
  // An empty string means the file was written and committed.
  return error_ == 0 ? std::string() : CannotCreateFileMessage(path_, error_);
}

}  // namespace lister
