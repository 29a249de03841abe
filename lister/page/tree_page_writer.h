#pragma once
// The carried stylesheet's transformation done directly: tree documents stream through it in
// one pass with memory in proportion to their depth, and the page comes out byte for byte as
// libxslt's HTML output of the carried stylesheet would.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lister/page/xslt_transform.h"

namespace lister {

/// Rows held back from the page's markup: the page's parser keeps them as text, and the page's
/// script (TreePageRowsScript) makes them into the very elements they would have been when they
/// come near the view or are asked for. The page's first rows are written as they are.
struct HeldRows {
  /// Rows written as they are before the holding begins: more than a few screens. Every row
  /// the page holds as elements is one the engine's find walks through each time (about a
  /// second for 3,000 rows at a million files), so no more are made than are seen.
  std::size_t firstRows = 1000;
  /// The size of one held run of rows, which the page makes at once.
  std::size_t partBytes = std::size_t{24} << 10;
};

/// Renders the tree document `bytes` (address `url`, for messages) as the carried stylesheet
/// does, handing the page to `sink` in pieces. `head` and `tail` are the page around the body's
/// content (everything up to and including "<body>", and from "</body>" on). Throws
/// TransformError when the document is malformed or holds a document type declaration; the sink
/// may then have received part of the page.
void WriteTreePage(std::string_view bytes, const std::string& url, std::string_view head,
                   std::string_view tail, const PageSink& sink);

/// The same for a document that comes in pieces: the page goes to the sink as they come, and
/// neither the document nor the page is ever held whole.
class TreePageWriter {
 public:
  /// `maxLevels`, when not 0, is the deepest nesting of Tree elements rendered as nested: the
  /// contents of a folder at that level follow it at its own level (its toggle and an empty
  /// list stay), so the page's elements never nest deeper than a web engine can. With `held`,
  /// the rows past the first ones are held (see HeldRows), and the head gets the script that
  /// makes them.
  TreePageWriter(std::string url, std::string_view head, std::string_view tail,
                 const PageSink& sink, std::size_t maxLevels = 0,
                 std::optional<HeldRows> held = std::nullopt);
  ~TreePageWriter();
  TreePageWriter(const TreePageWriter&) = delete;
  TreePageWriter& operator=(const TreePageWriter&) = delete;

  /// Renders the next piece of the document. Throws TransformError as WriteTreePage does; what
  /// the sink throws propagates.
  void Feed(std::string_view bytes);
  /// Ends the document and writes the tail.
  void Finish();
  /// True when some folder's contents came out flat (see maxLevels).
  bool Flattened() const;

 private:
  static std::string WithRowsScript(std::string_view head, bool held);
  static std::string NoScriptNote(std::uint64_t held);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lister
