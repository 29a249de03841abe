/*
 * Turns a tree document into a page by feeding it, piece by piece, to a DocumentPass under one
 * XsltSandbox that lives for the whole call. Pieces are held until their prolog names a
 * stylesheet. When the engine allows it and that stylesheet has the carried body templates, a
 * TreePageWriter streams the rest. Otherwise the whole document is held and handed to libxslt at
 * End, either in this process or in a child when the limits ask for isolation. CarriedPageStream
 * builds the same kind of writer from the carried stylesheet, for bytes fed to it directly.
 */
#include "lister/page/xslt_transform.h"

#include <memory>
#include <optional>
#include <utility>

#include "lister/page/carried_templates.h"
#include "lister/page/stylesheet.h"
#include "lister/page/stylesheet_address.h"
#include "lister/page/tree_document_reader.h"
#include "lister/page/tree_page_writer.h"
#include "lister/page/xslt_child.h"
#include "lister/page/xslt_run.h"
#include "lister/page/xslt_sandbox.h"
#include "platform/error.h"
#include "platform/file_reader.h"
#include "platform/paths.h"

namespace lister {
namespace {

// `what` goes before the path in the message, so "stylesheet " gives "cannot read stylesheet
// <path>: <reason>".
platform::FileContents Read(const std::string& path, const std::string& what) {
  try {
    return platform::ReadRegularFile(path);
  } catch (const platform::SystemError& e) {
    throw TransformError("cannot read " + what + path + ": " + platform::SystemMessage(e.error()));
  }
}

// The prolog is read until the root element starts; one longer than this is read whole.
constexpr std::size_t kLongestProlog = 1 << 20;

// One document read in pieces: the prolog names the stylesheet, which decides whether the rest
// streams through the page writer or is kept whole for libxslt.
class DocumentPass {
 public:
  DocumentPass(XsltSandbox& sandbox, std::string docPath, const PageSink& sink,
               TransformEngine engine, const TransformLimits& limits)
      : sandbox_(sandbox),
        docPath_(std::move(docPath)),
        sink_(sink),
        engine_(engine),
        limits_(limits) {}

  // Cancellation is checked before each piece. Once a writer exists, pieces bypass `held_`
  // entirely.
  void Piece(std::string_view bytes) {
    if (limits_.Cancelled()) throw TransformCancelled("the transformation was cancelled");
    if (writer_) return writer_->Feed(bytes);
    held_.append(bytes);
    // Decide(false) may return without choosing while the prolog is still incomplete, so this runs
    // again on the next piece.
    if (!stylesheet_) Decide(false);
  }

  void End() {
    // A document that ended before the prolog was settled is decided here; with atEnd set, an
    // incomplete prolog becomes an error instead of a wait.
    if (!stylesheet_) Decide(true);
    if (writer_) {
      writer_->Finish();
      // The flag is only written when the caller supplied one, and only set, never cleared.
      if (limits_.flattened && writer_->Flattened()) *limits_.flattened = true;
      return;
    }
    // Without memory, time or cancel limits, libxslt runs here on the whole held document.
    // Otherwise RunInChild runs the same call with its own sink, and the lambda's references stay
    // valid because the call returns before End does.
    if (!limits_.Isolated()) {
      return TransformWithLibxslt(sandbox_, held_, docPath_, *stylesheet_, stylePath_, sink_,
                                  limits_.maxLevels);
    }
    RunInChild(
        [&](const PageSink& sink) {
          TransformWithLibxslt(sandbox_, held_, docPath_, *stylesheet_, stylePath_, sink,
                               limits_.maxLevels);
        },
        sink_, limits_, "stylesheet " + stylePath_);
  }

 private:
  void Decide(bool atEnd) {
    ReadProblem problem = ReadProblem::None;
    std::string detail;
    const auto href = StylesheetHref(held_, docPath_, problem, &detail);
    // Malformed may only mean the prolog is cut off mid-piece, so keep waiting unless the document
    // ended or 1 << 20 (1048576) bytes are held without a root element.
    if (problem == ReadProblem::Malformed && !atEnd && held_.size() < kLongestProlog) return;
    if (problem == ReadProblem::HasDoctype) throw TransformError(docPath_ + " " + kDoctypeRefused);
    if (problem != ReadProblem::None) {
      throw TransformError("cannot read " + docPath_ + (detail.empty() ? "" : ": " + detail));
    }
    if (!href) throw TransformError(docPath_ + " names no stylesheet");
    const std::string folder = FolderOf(docPath_);
    // An href outside the document's folder yields no path, and that gets the same wording as a
    // missing file.
    const auto stylePath = StylesheetPath(*href, folder);
    if (!stylePath) {
      throw TransformError("cannot read stylesheet " + *href + ": only a stylesheet in " + folder +
                           " is applied");
    }
    stylePath_ = *stylePath;
    stylesheet_ = Read(stylePath_, "stylesheet ");
    // The stylesheet's own file is allowed so that the stylesheet's document() may read it.
    sandbox_.AllowRead(stylesheet_->id);
    // With the Libxslt engine, or any other stylesheet, `writer_` stays null and `held_` keeps
    // growing to the whole document.
    if (engine_ != TransformEngine::Libxslt && HasCarriedBodyTemplates(stylesheet_->bytes)) {
      const PageFrame frame = CarriedFrame(sandbox_, *stylesheet_, stylePath_);
      std::optional<HeldRows> held;
      if (engine_ == TransformEngine::HeldRows) held.emplace();
      writer_ = std::make_unique<TreePageWriter>(docPath_, frame.head, frame.tail, sink_,
                                                 limits_.maxLevels, held);
      // std::exchange hands the writer the prolog held so far and empties `held_`, so the writer
      // sees the document from its first byte and nothing stays held.
      writer_->Feed(std::exchange(held_, std::string()));
    }
  }

  XsltSandbox& sandbox_;
  const std::string docPath_;
  const PageSink& sink_;
  const TransformEngine engine_;
  const TransformLimits& limits_;
  std::string held_;  // the prolog so far, or the whole document for libxslt
  // Set once the stylesheet is chosen; a null `writer_` after that means libxslt does the work.
  std::optional<platform::FileContents> stylesheet_;
  std::string stylePath_;
  std::unique_ptr<TreePageWriter> writer_;
};

}  // namespace

// The sandbox is created first and outlives the pass, so its lock covers reading, deciding and
// transforming.
void TransformTreeDocument(const std::string& xmlPath, const PageSink& sink, TransformEngine engine,
                           const TransformLimits& limits) {
  XsltSandbox sandbox;
  const std::string docPath = platform::Absolute(xmlPath);
  DocumentPass pass(sandbox, docPath, sink, engine, limits);
  try {
    // The first callback allows the document's own file in the sandbox; the second feeds each
    // piece to the pass.
    platform::ReadRegularFileInPieces(
        docPath, [&](const platform::FileId& id) { sandbox.AllowRead(id); },
        [&](std::string_view bytes) { pass.Piece(bytes); });
  } catch (const platform::SystemError& e) {
    // A stylesheet that cannot be read says so itself; this is the document.
    if (e.path() != docPath) throw;
    throw TransformError("cannot read " + docPath + ": " + platform::SystemMessage(e.error()));
  }
  // End runs outside the try, so its errors propagate unwrapped.
  pass.End();
}

struct CarriedPageStream::State {
  PageSink sink;  // the writer keeps a reference
  std::unique_ptr<TreePageWriter> writer;
};

CarriedPageStream::CarriedPageStream(const std::string& url, const PageSink& sink)
    : state_(std::make_unique<State>(State{sink, nullptr})) {
  // This sandbox serves only to build the frame; it is gone before any Feed, which runs the writer
  // without one.
  XsltSandbox sandbox;
  // The carried stylesheet comes from memory with a default file id, so no file is read.
  const platform::FileContents carried{{}, std::string(CarriedStylesheet())};
  const PageFrame frame = CarriedFrame(sandbox, carried, kStylesheetName);
  state_->writer =
      std::make_unique<TreePageWriter>(url, frame.head, frame.tail, state_->sink, 0, HeldRows{});
}

CarriedPageStream::~CarriedPageStream() = default;

void CarriedPageStream::Feed(std::string_view bytes) { state_->writer->Feed(bytes); }

void CarriedPageStream::Finish() { state_->writer->Finish(); }

std::string TransformTreeDocument(const std::string& xmlPath, TransformEngine engine) {
  // Pieces arrive in order, so appending them rebuilds the page; the default limits apply.
  std::string page;
  TransformTreeDocument(
      xmlPath, [&page](std::string_view bytes) { page.append(bytes); }, engine);
  return page;
}

}  // namespace lister
