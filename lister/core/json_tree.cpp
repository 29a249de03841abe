/*
 * Writes a walk's TreeEvents as one JSON array, built in buffer_. Flush hands the text to the
 * FileWriter once it reaches 64 KiB, and Finish closes the open folders, adds the report and
 * commits. hasItems_ keeps one flag per open array, which decides both comma placement and indent
 * depth. A failed write is kept in error_ and ends all writing, but the text is still built and
 * cleared, so memory stays bounded.
 */
#include "lister/core/json_tree.h"

#include <algorithm>
#include <utility>

#include "lister/core/iso_time.h"
#include "lister/core/messages.h"
#include "lister/core/tree_document.h"
#include "platform/error.h"
#include "platform/text.h"

namespace lister {
namespace {

// Whitespace only: deeper levels share one indent, so a chain of 10,000 folders does not make
// the document quadratic in its depth.
constexpr std::size_t kMaxIndent = 64;

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Two spaces per level up to kMaxIndent levels, so at most 128 spaces.
void AppendIndent(std::string& out, std::size_t level) {
  out.append(2 * std::min(level, kMaxIndent), ' ');
}

}  // namespace

bool AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  bool valid = true;
  for (std::size_t i = 0; i < text.size();) {
    const platform::DecodedChar c = platform::DecodeChar(text, i);
    // A byte that begins no character becomes U+FFFD, and only that one byte is passed over.
    if (c.length == 0) {
      AppendUtf8(out, 0xFFFD);
      valid = false;
      ++i;
      continue;
    }
    i += c.length;
    switch (c.codePoint) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c.codePoint < 0x20) {
          out += "\\u00";
          out += kHex[c.codePoint >> 4];
          out += kHex[c.codePoint & 0xF];
        } else {
          AppendUtf8(out, static_cast<std::uint32_t>(c.codePoint));
        }
    }
  }
  return valid;
}

void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // Each three bytes become four six-bit digits. A leftover byte gives two digits and "==", two
  // leftover bytes give three digits and "=". Example "M" (0x4D): v = 0x4D0000, digits 19 and 16,
  // so "TQ==".
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 0x3F];
    out += kDigits[(v >> 6) & 0x3F];
    out += kDigits[v & 0x3F];
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = at(i) << 16;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 0x3F];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 0x3F];
    out += kDigits[(v >> 6) & 0x3F];
    out += '=';
  }
}

JsonTree::JsonTree(std::string path) : path_(std::move(path)) {
  try {
    file_.emplace(path_);
  } catch (const platform::SystemError& e) {
    // A file that cannot be created leaves file_ empty. The events still build text that is then
    // dropped, and Finish reports the error.
    error_ = e.error();
  }
  buffer_ = "[";
  // The first level stands for the document's outer array, which holds the root folder and the
  // report.
  hasItems_.push_back(false);
}

JsonTree::JsonTree(std::string name, platform::FileWriter file)
    : path_(std::move(name)), file_(std::move(file)) {
  buffer_ = "[";
  hasItems_.push_back(false);
}

void JsonTree::BeginItem() {
  // Every item but the first in its array gets a comma before it. The indent is the number of open
  // arrays, so the root object gets two spaces.
  if (hasItems_.back()) buffer_ += ',';
  hasItems_.back() = true;
  buffer_ += '\n';
  AppendIndent(buffer_, hasItems_.size());
}

void JsonTree::AppendName(std::string_view name) { AppendText("name", name); }

void JsonTree::AppendText(std::string_view key, std::string_view text) {
  buffer_.append("\"").append(key).append("\":\"");
  const bool valid = AppendJsonString(buffer_, text);
  buffer_ += '"';
  if (!valid) {
    buffer_.append(",\"").append(key).append("_bytes\":\"");
    AppendBase64(buffer_, text);
    buffer_ += '"';
  }
}

void JsonTree::OpenFolder(std::string_view, std::string_view name) {
  // Only folders inside the root are counted, so the root itself adds nothing to the report.
  if (hasItems_.size() > 1) ++directories_;
  BeginItem();
  buffer_ += "{\"type\":\"directory\",";
  AppendName(name);
  if (snapshot_ && hasItems_.size() == 1) buffer_ += ",\"snapshot_version\":1";
  // std::exchange empties folderSize_, so a size told by FolderSize goes to one directory object
  // only.
  if (folderSize_) buffer_ += ",\"size\":" + std::to_string(*std::exchange(folderSize_, {}));
  buffer_ += ",\"contents\":[";
  hasItems_.push_back(false);
}

void JsonTree::File(std::string_view name, std::optional<std::uint64_t> size) {
  ++files_;
  BeginItem();
  buffer_ += "{\"type\":\"file\",";
  AppendName(name);
  if (size) buffer_ += ",\"size\":" + std::to_string(*size);
  AppendModified();
  buffer_ += '}';
  Flush();
}

void JsonTree::Modified(std::int64_t seconds) { modified_ = seconds; }

void JsonTree::AppendModified() {
  if (!modified_) return;
  buffer_ += ",\"modified\":\"";
  AppendListingTime(buffer_, *modified_);
  buffer_ += '"';
  modified_.reset();
}

void JsonTree::CloseFolder() {
  // Never pops the last level, so extra calls leave the outer array open for the report.
  if (hasItems_.size() <= 1) return;
  const bool any = hasItems_.back();
  hasItems_.pop_back();
  // An empty folder closes as "contents":[]} on the same line. Otherwise the bracket goes on its
  // own line at the parent's indent.
  if (any) {
    buffer_ += '\n';
    AppendIndent(buffer_, hasItems_.size());
  }
  buffer_ += "]}";
  Flush();
}

void JsonTree::SkippedFolder(std::string_view, std::string_view name, int error) {
  ++directories_;
  BeginItem();
  buffer_ += "{\"type\":\"directory\",";
  AppendName(name);
  buffer_ += ",\"error\":\"";
  AppendJsonString(buffer_, platform::RunErrorText(error));
  buffer_ += "\",\"contents\":[]}";
  Flush();
}

void JsonTree::Special(std::string_view path, std::string_view name, platform::EntryType type,
                       bool folder, std::optional<std::uint64_t> size) {
  ++(folder ? directories_ : files_);
  BeginItem();
  buffer_.append("{\"type\":\"").append(EntryTypeName(type)).append("\",");
  AppendName(name);
  // The link is read now, from its path. When LinkTarget gives nothing, the item has no "target".
  if (type == platform::EntryType::Link) {
    if (const auto target = platform::LinkTarget(std::string(path))) {
      buffer_ += ',';
      AppendText("target", *target);
    }
  }
  if (size && !folder) buffer_ += ",\"size\":" + std::to_string(*size);
  AppendModified();
  if (snapshot_ && folder) buffer_ += ",\"contents\":[]";
  buffer_ += '}';
  Flush();
}

void JsonTree::Flush() {
  // Writes only in 64 KiB pieces. After a failed write file_ is gone, and each later piece is
  // cleared without being written.
  if (buffer_.size() < (1 << 16)) return;
  if (file_) {
    try {
      file_->Write(buffer_);
    } catch (const platform::SystemError& e) {
      error_ = e.error();
      file_.reset();
    }
  }
  buffer_.clear();
}

std::string JsonTree::Finish() {
  while (hasItems_.size() > 1) CloseFolder();
  BeginItem();
  buffer_ += "{\"type\":\"report\",\"directories\":" + std::to_string(directories_) +
             ",\"files\":" + std::to_string(files_) + "}\n]\n";
  if (file_) {
    try {
      file_->Write(buffer_);
      // Commit comes after the last write, so a failure before it leaves an earlier file in place.
      // file_ is released either way.
      file_->Commit();
    } catch (const platform::SystemError& e) {
      error_ = e.error();
    }
    file_.reset();
  }
  buffer_.clear();
  return error_ == 0 ? std::string() : CannotCreateFileMessage(path_, error_);
}

}  // namespace lister
