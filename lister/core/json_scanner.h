#pragma once
// The tokens of a JSON text read from a file in pieces: a fixed buffer, strings bounded in
// length, nesting counted by the caller. No token ever needs more memory than its bound, so
// any input (a 10 GB run of whitespace, a string that never ends) takes flat memory.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace lister {

/// A fault in the input: `what` says what was wrong, at byte `offset` of the file.
struct JsonFault {
  std::string what;
  std::uint64_t offset;
};

class JsonScanner {
 public:
  /// Reads `file` (not owned) from where it stands.
  explicit JsonScanner(std::FILE* file);

  /// The next byte that is not whitespace, not taken; -1 at the end of the input.
  int Peek();
  /// Takes that byte, which must be `c` (`what` names it in the fault).
  void Expect(char c, std::string_view what);
  /// Takes a string; its decoded bytes (UTF-8) are `text()`. More than `most` of them is a fault.
  const std::string& String(std::size_t most);
  /// Takes a whole number from 0 to 2^64 - 1.
  std::uint64_t Unsigned();
  /// Takes any value (of nesting up to 64), keeping nothing.
  void SkipValue();
  /// Fails unless nothing but whitespace is left.
  void ExpectEnd();

  const std::string& text() const { return text_; }
  std::uint64_t offset() const { return offset_; }
  [[noreturn]] void Fail(std::string what) const;

 private:
  int Byte();  // the next byte, taken; -1 at the end
  int PeekByte();
  void Fill();
  std::uint32_t Hex4();
  void SkipNumber();
  void SkipLiteral();
  void AppendUtf8(std::uint32_t c);

  std::FILE* file_;
  char buffer_[1 << 16];
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  std::uint64_t offset_ = 0;  // of buffer_[at_]
  std::string text_;
};

}  // namespace lister
