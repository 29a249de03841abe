#include "lister/core/run_tally.h"

#include <cstdio>

#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/text.h"

namespace lister {
namespace {

std::string Counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void RunTally::OpenFolder(std::string_view path, std::string_view) {
  if (rootSeen_) ++counts_.directories;
  rootSeen_ = true;
  folder_.assign(path);
}

void RunTally::File(std::string_view, std::optional<std::uint64_t> size) {
  ++counts_.files;
  if (size) counts_.bytes += *size;
}

void RunTally::CloseFolder() {}

void RunTally::SkippedFolder(std::string_view path, std::string_view, int) {
  ++counts_.directories;
  ++counts_.skipped;
  folder_.assign(path);
}

std::string SummaryLine(const RunCounts& counts, std::chrono::steady_clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  return Counted(counts.directories, "directory", "directories") + ", " +
         Counted(counts.files, "file", "files") + ", " + Counted(counts.bytes, "byte", "bytes") +
         ", " + std::to_string(counts.skipped) + " skipped, " + time;
}

ProgressLine::ProgressLine(const RunTally& tally, int fd, int columns)
    : tally_(tally), fd_(fd), columns_(columns > 0 ? static_cast<std::size_t>(columns) : 80) {}

ProgressLine::~ProgressLine() { Erase(); }

void ProgressLine::OpenFolder(std::string_view, std::string_view) { Tick(); }

void ProgressLine::File(std::string_view, std::optional<std::uint64_t>) { Tick(); }

std::string ProgressLine::Text(const RunCounts& counts, std::string_view folder,
                               std::size_t columns) {
  std::string text = Counted(counts.directories, "directory", "directories") + ", " +
                     Counted(counts.files, "file", "files") + ": ";
  // One column is kept free: a line that fills the terminal's last column wraps on some.
  const std::size_t room = columns > text.size() + 1 ? columns - text.size() - 1 : 0;
  const std::string shown = platform::DisplayText(folder);
  if (platform::DisplayWidth(shown) <= room) return text + shown;
  if (room < 4) return text.substr(0, std::min(text.size(), columns > 0 ? columns - 1 : 0));
  // Keep the end of the path, the part that changes, behind "...".
  std::size_t width = platform::DisplayWidth(shown);
  std::size_t start = 0;
  while (start < shown.size() && width > room - 3) {
    const platform::DecodedChar c = platform::DecodeChar(shown, start);
    const std::size_t length = c.length ? c.length : 1;
    width -= platform::DisplayWidth(std::string_view(shown).substr(start, length));
    start += length;
  }
  return text + "..." + shown.substr(start);
}

void ProgressLine::Tick() {
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + kRedrawInterval;
  // Back to the line's start, the new text, and the rest of the old one cleared.
  Write("\r" + Text(tally_.counts(), tally_.folder(), columns_) + "\x1b[K");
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

}  // namespace lister
