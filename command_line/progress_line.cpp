#include "command_line/progress_line.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/text.h"

namespace command_line {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string Counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

ProgressLine::ProgressLine(int fd, int columns)
    : fd_(fd), columns_(columns > 0 ? static_cast<std::size_t>(columns) : 80) {}

ProgressLine::~ProgressLine() { Erase(); }

std::string ProgressLine::Text(std::uint64_t directories, std::uint64_t files,
                               std::string_view folder, std::size_t columns) {
  std::string text = Counted(directories, "directory", "directories") + ", " +
                     Counted(files, "file", "files") + ": ";
  // One column is kept free: a line that fills the terminal's last column wraps on some.
  const std::size_t room = columns > text.size() + 1 ? columns - text.size() - 1 : 0;
  const std::string shown = platform::DisplayText(folder);
  std::size_t width = platform::DisplayWidth(shown);
  if (width <= room) return text + shown;
  if (room < 4) return text.substr(0, std::min(text.size(), columns > 0 ? columns - 1 : 0));
  // Keep the end of the path, the part that changes, behind "...".
  std::size_t start = 0;
  while (start < shown.size() && width > room - 3) {
    const platform::DecodedChar c = platform::DecodeChar(shown, start);
    const std::size_t length = c.length ? c.length : 1;
    width -= platform::DisplayWidth(std::string_view(shown).substr(start, length));
    start += length;
  }
  return text + "..." + shown.substr(start);
}

void ProgressLine::Update(std::uint64_t directories, std::uint64_t files, std::string_view folder) {
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + kRedrawInterval;
  // Back to the line's start, the new text, and the rest of the old one cleared.
  Write("\r" + Text(directories, files, folder, columns_) + "\x1b[K");
  drawn_ = true;
}

void ProgressLine::Erase() {
  if (!drawn_) return;
  drawn_ = false;
  Write("\r\x1b[K");
}

void ProgressLine::Write(std::string_view bytes) {
  if (fd_ < 0) return;
  try {
    platform::WriteToStream(fd_, bytes, "standard error");
  } catch (const platform::SystemError&) {
    fd_ = -1;  // a terminal that went away: no more progress
  }
}

}  // namespace command_line
