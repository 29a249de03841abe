/*
 * Runs a page-making function in a child process and turns the way the child ended into exceptions
 * here. In the child, RunChild routes libxml2's and libxslt's allocations through the platform's
 * counting allocator, runs the work, and writes page pieces, an error text or a memory note as
 * length-prefixed frames. In the parent, FrameReader reassembles those frames from however the
 * pipe splits them and passes page bytes to the caller's sink as they arrive. When the child is
 * done, RunInChild checks the outcome: cancel, time, memory, reported error, then any abnormal
 * end.
 */
#include "lister/page/xslt_child.h"

#include <libxml/xmlmemory.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

#include "platform/limited_child.h"

namespace lister {
namespace {

// Frames on the pipe from the child: a kind byte, a length, then that many bytes.
enum Kind : char { kPage = 'P', kError = 'E', kMemory = 'M' };
// Nine bytes: the kind, then a 64-bit length in this machine's byte order, which the parent reads
// back with the same memcpy layout.
constexpr std::size_t kHead = 1 + sizeof(std::uint64_t);

// --- In the child ---

void SendFrame(const platform::ChildOutput& write, Kind kind, std::string_view bytes) {
  char head[kHead];
  head[0] = kind;
  const std::uint64_t size = bytes.size();
  std::memcpy(head + 1, &size, sizeof size);
  write(std::string_view(head, sizeof head));
  write(bytes);
}

// The child counts what libxml2 and libxslt allocate against its memory cap.
void RunChild(const std::function<void(const PageSink&)>& work,
              const platform::ChildOutput& write) {
  // This must come before `work` runs, so that every allocation the libraries make is counted
  // against the cap.
  xmlMemSetup(platform::ChildFree, platform::ChildMalloc, platform::ChildRealloc,
              platform::ChildStrdup);
  try {
    work([&](std::string_view bytes) { SendFrame(write, kPage, bytes); });
  } catch (const TransformError& e) {
    SendFrame(write, kError, e.what());
  } catch (const std::bad_alloc&) {
    SendFrame(write, kMemory, "");
  } catch (const std::exception& e) {
    SendFrame(write, kError, e.what());
  } catch (...) {
    SendFrame(write, kError, "the transformation failed");
  }
}

// --- In the parent ---

// Takes the frames out of what the child wrote as it comes.
class FrameReader {
 public:
  explicit FrameReader(const PageSink& sink) : sink_(sink) {}

  // Bytes arrive in arbitrary pieces. For example, a 9-byte header plus 100 bytes of a 300-byte
  // page frame stops the loop at the length check; those bytes stay in the buffer until a later
  // Take completes the frame.
  void Take(std::string_view bytes) {
    buffer_.append(bytes);
    std::size_t used = 0;
    while (buffer_.size() - used >= kHead) {
      std::uint64_t size = 0;
      std::memcpy(&size, buffer_.data() + used + 1, sizeof size);
      if (buffer_.size() - used - kHead < size) break;
      const std::string_view frame(buffer_.data() + used + kHead, size);
      switch (buffer_[used]) {
        case kPage: sink_(frame); break;
        // A later error frame replaces an earlier one.
        case kError: error.assign(frame); break;
        case kMemory: memory = true; break;
        // An unknown kind is still skipped by its stated length, so the frames after it stay
        // aligned.
        default: error = "the transformation sent what it should not";
      }
      used += kHead + size;
    }
    // The consumed frames are erased once, after the loop, rather than one by one.
    buffer_.erase(0, used);
  }

  std::string error;
  bool memory = false;

 private:
  const PageSink& sink_;
  std::string buffer_;
};

std::string Duration(std::chrono::milliseconds time) {
  const auto ms = time.count();
  // Whole seconds read as seconds and anything else as milliseconds: 2000 gives "2 s", 1500 gives
  // "1500 ms".
  return ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s";
}

}  // namespace

void RunInChild(const std::function<void(const PageSink&)>& work, const PageSink& sink,
                const TransformLimits& limits, const std::string& what) {
  FrameReader frames(sink);
  const platform::ChildResult result = platform::RunFunctionInChild(
      [&](const platform::ChildOutput& write) { RunChild(work, write); },
      [&](std::string_view bytes) { frames.Take(bytes); },
      {limits.memoryBytes, limits.time, limits.cancel});
  using platform::ChildEnd;
  // A cancel is reported first, whatever else the child managed to send before it was killed.
  if (result.end == ChildEnd::Cancelled) {
    throw TransformCancelled("the transformation was cancelled");
  }
  if (result.end == ChildEnd::OverTime) {
    throw TransformError(what + " ran longer than " + Duration(limits.time) + " and was stopped");
  }
  // The child's own bad_alloc and the platform's over-memory end give the same message. The size
  // rounds down to whole MiB: 536870912 bytes shows as 512.
  if (frames.memory || result.end == ChildEnd::OverMemory) {
    throw TransformError(what + " needed more than " + std::to_string(limits.memoryBytes >> 20) +
                         " MiB and was stopped");
  }
  if (!frames.error.empty()) throw TransformError(frames.error);
  // The child counts as successful only if it exited by itself with status 0 and sent no error
  // frame.
  if (result.end != ChildEnd::Exited || result.status != 0) {
    throw TransformError(what + " ended abnormally" +
                         (result.detail.empty() ? std::string() : " (" + result.detail + ")"));
  }
}

}  // namespace lister
