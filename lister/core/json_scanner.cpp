/*
 * Reads JSON tokens from a FILE through one 64 KiB buffer. Fill refills the buffer only once it is
 * used up, PeekByte and Byte look at or take raw bytes, and Peek skips whitespace for the
 * token-level calls. offset_ counts the bytes of earlier buffers, so offset_ + at_ is the position
 * a JsonFault reports. Every fault, a read error included, is thrown through Fail, so a caller
 * gets either a whole token or an exception.
 */
#include "lister/core/json_scanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace lister {
namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names a byte in a fault message: -1 as "the end", printable ASCII in quotes, anything else as
// two hex digits, so no raw byte reaches the message.
std::string Shown(int c) {
  if (c < 0) return "the end";
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + kHex[(c >> 4) & 0xF] + kHex[c & 0xF];
}

constexpr int kMostSkippedNesting = 64;

}  // namespace

JsonScanner::JsonScanner(std::FILE* file) : file_(file) {}

void JsonScanner::Fill() {
  // Refills only an emptied buffer. Once a read returns nothing, ended_ stays set and later calls
  // read no more.
  if (at_ < size_ || ended_) return;
  offset_ += size_;
  at_ = 0;
  size_ = std::fread(buffer_, 1, sizeof buffer_, file_);
  if (size_ == 0) {
    ended_ = true;
    if (std::ferror(file_)) Fail(std::string("cannot be read: ") + std::strerror(errno));
  }
}

int JsonScanner::PeekByte() {
  Fill();
  return at_ < size_ ? static_cast<unsigned char>(buffer_[at_]) : -1;
}

int JsonScanner::Byte() {
  const int c = PeekByte();
  if (c >= 0) ++at_;
  return c;
}

int JsonScanner::Peek() {
  for (;;) {
    const int c = PeekByte();
    if (!IsSpace(c)) return c;
    ++at_;
  }
}

void JsonScanner::Fail(std::string what) const { throw JsonFault{std::move(what), offset_ + at_}; }

void JsonScanner::Expect(char c, std::string_view what) {
  const int got = Peek();
  if (got != static_cast<unsigned char>(c)) {
    Fail("expected " + std::string(what) + ", found " + Shown(got));
  }
  ++at_;
}

void JsonScanner::AppendUtf8(std::uint32_t c) {
  if (c < 0x80) {
    text_ += static_cast<char>(c);
  } else if (c < 0x800) {
    text_ += static_cast<char>(0xC0 | (c >> 6));
    text_ += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text_ += static_cast<char>(0xE0 | (c >> 12));
    text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text_ += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text_ += static_cast<char>(0xF0 | (c >> 18));
    text_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text_ += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::uint32_t JsonScanner::Hex4() {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = Byte();
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      Fail("a \\u escape needs four hex digits, found " + Shown(c));
    }
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

const std::string& JsonScanner::String(std::size_t most) {
  Expect('"', "a string");
  text_.clear();
  for (;;) {
    // Checked before each piece, so a string one byte past `most` fails without reading further.
    // An escape may add up to four bytes, and this check catches them on the next turn.
    if (text_.size() > most) Fail("a string longer than " + std::to_string(most) + " bytes");
    // The plain bytes up to the next quote, backslash or control character, in one append.
    std::size_t run = at_;
    // The scan stops at the buffer's end or once text_ would hold most + 1 bytes. Example: with
    // most 4 and "abcdef" in the buffer, "abcde" is appended and the check above then fails.
    const std::size_t stop = std::min(size_, at_ + (most + 1 - text_.size()));
    while (run < stop) {
      const auto b = static_cast<unsigned char>(buffer_[run]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      ++run;
    }
    if (run > at_) {
      text_.append(buffer_ + at_, run - at_);
      at_ = run;
      continue;
    }
    // Reached when the scan took nothing: either the buffer is used up (Byte refills it) or the
    // next byte is a quote, a backslash or a control byte.
    const int c = Byte();
    if (c < 0) Fail("a string that never ends");
    if (c == '"') return text_;
    if (c < 0x20) Fail("a control character inside a string");
    if (c != '\\') {
      text_ += static_cast<char>(c);
      continue;
    }
    const int e = Byte();
    switch (e) {
      case '"': text_ += '"'; break;
      case '\\': text_ += '\\'; break;
      case '/': text_ += '/'; break;
      case 'b': text_ += '\b'; break;
      case 'f': text_ += '\f'; break;
      case 'n': text_ += '\n'; break;
      case 'r': text_ += '\r'; break;
      case 't': text_ += '\t'; break;
      case 'u': {
        std::uint32_t u = Hex4();
        if (u >= 0xDC00 && u < 0xE000) Fail("a \\u escape of a lone low surrogate");
        if (u >= 0xD800 && u < 0xDC00) {
          if (Byte() != '\\' || Byte() != 'u') Fail("a \\u escape of a lone high surrogate");
          const std::uint32_t low = Hex4();
          if (low < 0xDC00 || low >= 0xE000) Fail("a \\u escape of a lone high surrogate");
          u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(u);
        break;
      }
      default: Fail("an unknown escape \\" + Shown(e));
    }
  }
}

std::uint64_t JsonScanner::Unsigned() {
  const int first = Peek();
  if (first < '0' || first > '9') Fail("expected a whole number, found " + Shown(first));
  std::uint64_t v = 0;
  int digits = 0;
  for (int c = PeekByte(); c >= '0' && c <= '9'; c = PeekByte()) {
    ++at_;
    // A second digit that finds v still 0 means the number began with 0, so "0" passes while "01"
    // and "00" fail.
    if (digits++ > 0 && v == 0) Fail("a number with a leading zero");
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying. With v = 1844674407370955161, a last digit of 5 gives 2^64 - 1
    // and a 6 fails.
    if (v > (UINT64_MAX - d) / 10) Fail("a number too large");
    v = v * 10 + d;
  }
  const int next = PeekByte();
  if (next == '.' || next == 'e' || next == 'E') Fail("expected a whole number");
  return v;
}

// Takes an optional minus, then the longest run of digits, '.', 'e', 'E', '+' and '-'. The only
// check is that this run is not empty.
void JsonScanner::SkipNumber() {
  if (PeekByte() == '-') ++at_;
  bool any = false;
  for (int c = PeekByte();
       (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
       c = PeekByte()) {
    ++at_;
    any = true;
  }
  if (!any) Fail("a number without digits");
}

void JsonScanner::SkipLiteral() {
  const int c = Peek();
  const char* word = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : nullptr;
  if (!word) Fail("expected a value, found " + Shown(c));
  for (const char* w = word; *w; ++w) {
    if (Byte() != static_cast<unsigned char>(*w)) Fail(std::string("expected ") + word);
  }
}

// Walks nested values with its own stack of at most 64 levels instead of recursing. Example
// {"a":[1,2]}: '{' reads the key "a" and the ':', '[' opens a level, 2 is reached through the
// comma branch, then ']' and '}' each close a level and the empty stack ends the walk.
void JsonScanner::SkipValue() {
  // Each open level: true for an object (keys and values), false for an array.
  std::vector<bool> open;
  for (;;) {
    const int c = Peek();
    if (c == '{' || c == '[') {
      if (open.size() >= kMostSkippedNesting) Fail("a value nested too deeply");
      ++at_;
      open.push_back(c == '{');
      const int close = Peek();
      // An empty object or array closes at once and then counts as a finished value of the level
      // around it.
      if (close == (c == '{' ? '}' : ']')) {
        ++at_;
        open.pop_back();
      } else {
        if (open.back()) {
          String(1 << 16);
          Expect(':', "':'");
        }
        continue;
      }
    } else if (c == '"') {
      String(1 << 16);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      SkipNumber();
    } else {
      SkipLiteral();
    }
    // After a value: the next item of the level, or its end.
    for (;;) {
      // Closing a level finishes a value of the level around it, so this loop repeats until a
      // comma starts the next item or no level is left.
      if (open.empty()) return;
      const int next = Peek();
      if (next == ',') {
        ++at_;
        if (open.back()) {
          String(1 << 16);
          Expect(':', "':'");
        }
        break;
      }
      Expect(open.back() ? '}' : ']', open.back() ? "',' or '}'" : "',' or ']'");
      open.pop_back();
    }
  }
}

void JsonScanner::ExpectEnd() {
  const int c = Peek();
  if (c >= 0) Fail("more after the end of the document: " + Shown(c));
}

}  // namespace lister
