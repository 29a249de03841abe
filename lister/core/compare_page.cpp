/*
 * Renders the comparison as one HTML page. The constructor puts the head and the note in a buffer,
 * each BeginFolder, Entry and EndFolder appends list markup, and Finish closes any folders still
 * open, adds the counts' line and commits the file. The buffer is written out only once it reaches
 * 64 KiB, so writes come in large blocks. After a write fails, the error is kept, the writer is
 * dropped, and later markup is still built but thrown away. Finish has to come last, since only it
 * commits.
 */
#include "lister/core/compare_page.h"

#include "lister/core/compare_text.h"
#include "lister/core/messages.h"
#include "lister/core/size_text.h"
#include "platform/error.h"
#include "platform/text.h"

namespace lister {
namespace {

constexpr std::string_view kHead =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"UTF-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'\"><title>";
constexpr std::string_view kStyle =
    "</title><style>"
    "body{font-family:monospace}ul{list-style:none;padding-left:1.5em;margin:0}"
    "summary{cursor:pointer}.word{font-weight:bold;margin-right:.5em}"
    ".added{color:#0a6b0a}.removed{color:#a01010}.changed{color:#8a5a00}"
    ".note,.counts{font-family:sans-serif}"
    "</style></head><body>\n";

// `text` (narrow encoding) as HTML text, shown as the text tree shows it: markup escaped, every
// other character beyond ASCII as a character reference, so the page is right in any encoding.
void AppendText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string shown = platform::DisplayText(text);
  for (std::size_t i = 0; i < shown.size();) {
    const platform::DecodedChar c = platform::DecodeChar(shown, i);
    // A byte that does not decode is shown as the replacement character reference and skipped on
    // its own, so decoding resumes at the next byte.
    if (c.length == 0) {
      out += "&#xfffd;";
      ++i;
      continue;
    }
    i += c.length;
    switch (c.codePoint) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c.codePoint < 0x80) {
          out += static_cast<char>(c.codePoint);
        } else {
          // Hex digits are prepended one nibble at a time, lowest first: code point 0xE9 gives
          // "9", then "e", so the output is "&#xe9;".
          std::string digits;
          for (auto v = static_cast<std::uint32_t>(c.codePoint); v; v >>= 4) {
            digits.insert(digits.begin(), kHex[v & 0xF]);
          }
          out.append("&#x").append(digits).append(";");
        }
    }
  }
}

void AppendMark(std::string& out, Change change) {
  if (change == Change::None) return;
  const std::string_view word = ChangeName(change);
  out.append("<span class=\"word\">").append(word).append("</span>");
}

std::string_view ClassOf(Change change) {
  // A folder that only leads to changes gets the class "way"; any other entry takes its change's
  // name, which is the class the colour rules in kStyle select.
  return change == Change::None ? std::string_view("way") : ChangeName(change);
}

}  // namespace

ComparePage::ComparePage(std::string path, std::string note) : path_(std::move(path)) {
  try {
    file_.emplace(path_);
  } catch (const platform::SystemError& e) {
    error_ = e.error();
  }
  // The note fills both the title and the first paragraph. The page is built even when the file
  // could not be created, and Finish then reports that error.
  buffer_.append(kHead);
  AppendText(buffer_, note);
  buffer_.append(kStyle).append("<p class=\"note\">");
  AppendText(buffer_, note);
  buffer_.append("</p>\n<ul class=\"tree\">\n");
}

void ComparePage::Row(const ReportedEntry& entry) {
  AppendMark(buffer_, entry.change);
  AppendText(buffer_, entry.name);
  if (entry.folder) return;
  // A changed file shows both sizes only when each side has one; otherwise it shows the size it
  // has, or none.
  if (entry.change == Change::Changed && entry.oldSize && entry.size) {
    buffer_ += " (";
    AppendText(buffer_, FormatSize(*entry.oldSize));
    buffer_ += " &rarr; ";
    AppendText(buffer_, FormatSize(*entry.size));
    buffer_ += ")";
  } else if (entry.size) {
    buffer_ += " (";
    AppendText(buffer_, FormatSize(*entry.size));
    buffer_ += ")";
  }
}

void ComparePage::BeginFolder(const ReportedEntry& folder) {
  ++depth_;
  // A folder on the way leads to a change: open. One added or removed whole: closed.
  buffer_.append("<li class=\"").append(ClassOf(folder.change)).append("\"><details");
  if (folder.change == Change::None) buffer_ += " open";
  buffer_ += "><summary>";
  Row(folder);
  buffer_ += "</summary><ul>\n";
  Flush();
}

void ComparePage::Entry(const ReportedEntry& entry) {
  buffer_.append("<li class=\"").append(ClassOf(entry.change)).append("\">");
  Row(entry);
  buffer_ += "</li>\n";
  Flush();
}

void ComparePage::EndFolder() {
  // An EndFolder with no folder open is ignored, so depth_ never wraps below zero.
  if (depth_ == 0) return;
  --depth_;
  buffer_ += "</ul></details></li>\n";
  Flush();
}

void ComparePage::Flush() {
  // Below 1 << 16 bytes nothing is written. At or above it, the buffer is cleared whether the
  // write succeeded, failed, or the writer was already gone.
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

std::string ComparePage::Finish(const CompareCounts& counts) {
  while (depth_ > 0) EndFolder();
  buffer_.append("</ul>\n<p class=\"counts\">");
  AppendText(buffer_, CompareSummaryLine(counts));
  buffer_.append("</p>\n</body></html>\n");
  if (file_) {
    try {
      file_->Write(buffer_);
      file_->Commit();
    } catch (const platform::SystemError& e) {
      error_ = e.error();
    }
    // The writer is released whether Commit succeeded or not, so a second Finish writes nothing
    // more.
    file_.reset();
  }
  return error_ == 0 ? std::string() : CannotCreateFileMessage(path_, error_);
}

}  // namespace lister
