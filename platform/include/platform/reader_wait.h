#pragma once
// Saving to a FIFO: opening it for writing waits for a reader, which may never come. A window
// asks in turns instead, never blocking its thread, so that the user may give up.
#include <string>

namespace platform {

class ReaderWait {
 public:
  /// Looks at `path` once: only a FIFO can need waiting for.
  explicit ReaderWait(const std::string& path);
  ~ReaderWait();
  ReaderWait(const ReaderWait&) = delete;
  ReaderWait& operator=(const ReaderWait&) = delete;

  /// True once opening `path` for writing will not wait for a reader: it is no FIFO, or a
  /// reader has it open (then held open by this object while it lives, so that the reader
  /// stays for the write). Never blocks.
  bool Ready();

 private:
  std::string path_;
  int fd_ = -1;
  bool ready_ = false;
};

}  // namespace platform
