#pragma once
// Applies the stylesheet that a tree document names (libxslt, XSLT 1.0), locked down so that a
// stylesheet can neither reach the network nor touch files beyond the two it is given.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lister {

/// Why no page could be made from a tree document; what() is one short line.
class TransformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A transformation stopped on request.
class TransformCancelled : public TransformError {
 public:
  using TransformError::TransformError;
};

/// What a transformation may take, for a caller that shows its pages to a user who may be
/// waiting on them. Zero means no limit.
struct TransformLimits {
  /// The deepest nesting of folders (Tree elements) a page is made for: the web engine nests
  /// no deeper than some hundreds of elements. The carried templates render deeper folders
  /// flat (each row stays, at the limit's level) and set `*flattened`; any other stylesheet is
  /// refused for such a document, with a message that says so.
  std::size_t maxLevels = 0;
  std::atomic<bool>* flattened = nullptr;
  /// A stylesheet other than the carried one runs in a child process with these limits.
  std::size_t memoryBytes = 0;
  std::chrono::milliseconds time{0};
  /// Set (from any thread) to stop the transformation: it ends with TransformCancelled.
  const std::atomic<bool>* cancel = nullptr;

  bool Isolated() const { return memoryBytes || time.count() || cancel; }
  bool Cancelled() const { return cancel && cancel->load(); }
};

/// Receives the page in pieces, in order.
using PageSink = std::function<void(std::string_view bytes)>;

/// Which code makes the page of a stylesheet whose templates are the carried ones.
/// `Fastest` renders its body directly in one streaming pass, byte for byte as libxslt would,
/// around the head and tail libxslt makes of that very stylesheet; `Libxslt` always goes through
/// libxslt (tests compare the two); `HeldRows` is `Fastest` with the rows past the first
/// screens held as data that the page's script makes into its elements when they are needed
/// (see HeldRows in tree_page_writer.h), so a large page loads at once. Any other stylesheet
/// always goes through libxslt.
enum class TransformEngine { Fastest, Libxslt, HeldRows };

/// Reads the tree document at `xmlPath`, takes the first xml-stylesheet processing instruction
/// of an XSL type, loads the stylesheet its href names, applies it and hands the serialised
/// result, in the stylesheet's output method and encoding, to `sink`. The stylesheet must be a
/// file in the document's own folder (named plainly, or by a file URL of that folder); any other
/// address gets the same "cannot read stylesheet" error as a missing file.
///
/// Locked down: a document (or stylesheet) with a document type declaration is refused before
/// any of its declarations is read, so no entity is ever expanded or loaded; no network access;
/// no file written or folder created by the stylesheet (xsl:document and extension writers
/// fail); and no file read but the document and the stylesheet, compared as the files opened
/// (device and inode), not as path text (xsl:import, xsl:include and document() of others
/// fail). Documents may nest as deep as a walk goes; the template recursion limit and the stack
/// follow the document's depth, and an error names that depth.
/// Throws TransformError when the document or the stylesheet cannot be read or parsed, the
/// document names no stylesheet, or the transformation reports an error; `sink` may then have
/// received part of a page, which is no page. An exception thrown by `sink` ends the output and
/// propagates. Safe to call from several threads: transformations run one at a time.
/// The document is read in pieces: for the carried templates it is never held whole.
/// With `limits`, the document's nesting is checked, and any other stylesheet runs in a child
/// process that can be cancelled and has limits (see TransformLimits).
void TransformTreeDocument(const std::string& xmlPath, const PageSink& sink,
                           TransformEngine engine = TransformEngine::Fastest,
                           const TransformLimits& limits = {});

/// Renders tree documents with the carried stylesheet as they are written, in pieces: the page
/// (rows held, see TransformEngine::HeldRows) goes to the sink as the document comes, and
/// neither is ever held whole. For a document the program itself writes, which names the
/// carried stylesheet; throws TransformError as TransformTreeDocument does.
class CarriedPageStream {
 public:
  /// `url` names the document in messages.
  CarriedPageStream(const std::string& url, const PageSink& sink);
  ~CarriedPageStream();
  CarriedPageStream(const CarriedPageStream&) = delete;
  CarriedPageStream& operator=(const CarriedPageStream&) = delete;
  void Feed(std::string_view bytes);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The same, returning the whole page.
std::string TransformTreeDocument(const std::string& xmlPath,
                                  TransformEngine engine = TransformEngine::Fastest);

}  // namespace lister
