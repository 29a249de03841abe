#include "lister/core/xslt_transform.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxslt/imports.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "lister/core/stylesheet.h"
#include "lister/core/tree_document_reader.h"
#include "lister/core/tree_page_writer.h"
#include "lister/core/xslt_child.h"
#include "lister/core/xslt_sandbox.h"
#include "platform/error.h"
#include "platform/file_reader.h"
#include "platform/paths.h"
#include "platform/thread_stack.h"

namespace lister {
namespace {

// A folder level costs the carried stylesheet two template levels; a stylesheet of someone
// else's gets some more, and a recursion with no end still meets the limit.
constexpr int kTemplateLevelsPerLevel = 4;
constexpr int kSpareTemplateLevels = 1000;
// Stack for one template level of libxslt's recursion, measured with room to spare, and the
// least any transformation gets.
constexpr std::size_t kStackPerTemplateLevel = 4096;
constexpr std::size_t kLeastStack = 8u << 20;

struct StyleFree {
  void operator()(xsltStylesheetPtr style) const { xsltFreeStylesheet(style); }
};
struct ContextFree {
  void operator()(xsltTransformContextPtr ctxt) const { xsltFreeTransformContext(ctxt); }
};
using StylePtr = std::unique_ptr<xsltStylesheet, StyleFree>;
using ContextPtr = std::unique_ptr<xsltTransformContext, ContextFree>;

[[noreturn]] void Fail(XsltSandbox& sandbox, const std::string& what) {
  const std::string detail = sandbox.TakeMessages();
  throw TransformError(detail.empty() ? what : what + ": " + detail);
}

std::string Unescape(const std::string& text) {
  char* raw = xmlURIUnescapeString(text.c_str(), 0, nullptr);
  std::string result = raw ? raw : "";
  xmlFree(raw);
  return result;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The path of the stylesheet an href names, when it is a file in `folder` itself (by a name,
// a "./" name or a file URL of the folder); nullopt for anything else, so a document can
// neither fetch a stylesheet from the network nor apply one from another folder.
std::optional<std::string> StylesheetPath(const std::string& href, const std::string& folder) {
  std::string rest = href;
  const std::size_t colon = href.find(':');
  const bool hasScheme =
      colon != std::string::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(href[0])) &&
      std::all_of(href.begin(), href.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      });
  if (hasScheme) {
    std::string scheme = href.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "file") return std::nullopt;
    rest = href.substr(colon + 1);
    if (rest.rfind("//localhost/", 0) == 0) {
      rest.erase(0, 11);
    } else if (rest.rfind("//", 0) == 0) {
      rest.erase(0, 2);
    }
  }
  const std::string path = Unescape(rest);
  if (path.empty()) return std::nullopt;
  const std::string full = platform::Absolute(path[0] == '/' ? path : platform::Join(folder, path));
  if (FolderOf(full) != folder || full.size() <= folder.size() + 1) return std::nullopt;
  return full;
}

platform::FileContents Read(const std::string& path, const std::string& what) {
  try {
    return platform::ReadRegularFile(path);
  } catch (const platform::SystemError& e) {
    throw TransformError("cannot read " + what + path + ": " + platform::SystemMessage(e.error()));
  }
}

[[noreturn]] void Refuse(const std::string& path, ReadProblem problem) {
  if (problem == ReadProblem::HasDoctype) throw TransformError(path + " " + kDoctypeRefused);
  throw TransformError("cannot read " + path);
}

StylePtr LoadStylesheet(XsltSandbox& sandbox, const platform::FileContents& file,
                        const std::string& path) {
  ReadProblem problem = ReadProblem::None;
  XmlDocPtr doc = ReadDocument(file.bytes, path, problem);
  if (problem == ReadProblem::HasDoctype) Refuse("stylesheet " + path, problem);
  if (!doc) Fail(sandbox, "cannot read stylesheet " + path);
  StylePtr style(xsltParseStylesheetDoc(doc.get()));
  if (style) doc.release();  // now owned by the stylesheet
  const bool failed = !style || style->errors > 0;
  if (sandbox.TakeError() || failed) Fail(sandbox, "stylesheet " + path + " is not valid XSLT");
  return style;
}

XmlDocPtr Apply(XsltSandbox& sandbox, xsltStylesheetPtr style, xmlDocPtr doc,
                const std::string& stylePath) {
  ContextPtr ctxt(xsltNewTransformContext(style, doc));
  if (!ctxt) Fail(sandbox, "cannot apply stylesheet " + stylePath);
  sandbox.Guard(ctxt.get());
  const std::size_t levels = DocumentDepth(doc);
  const std::size_t templateLevels = kTemplateLevelsPerLevel * levels + kSpareTemplateLevels;
  ctxt->maxTemplateDepth = static_cast<int>(templateLevels);
  XmlDocPtr result;
  // libxslt recurses once per template level: a deep tree needs a deep stack.
  platform::RunWithStack(std::max(kLeastStack, templateLevels * kStackPerTemplateLevel), [&] {
    result.reset(xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt.get()));
  });
  const bool failed = !result || ctxt->state != XSLT_STATE_OK;
  if (sandbox.TakeError() || failed) {
    Fail(sandbox, "stylesheet " + stylePath + " failed on a document " + std::to_string(levels) +
                      " levels deep");
  }
  sandbox.TakeMessages();  // xsl:message output of a successful run is not an error
  return result;
}

struct SinkState {
  const PageSink* sink;
  std::exception_ptr error;
};

int WriteToSink(void* context, const char* buffer, int length) {
  auto* state = static_cast<SinkState*>(context);
  try {
    (*state->sink)(std::string_view(buffer, static_cast<std::size_t>(length)));
    return length;
  } catch (...) {
    state->error = std::current_exception();
    return -1;
  }
}

int CloseSink(void*) { return 0; }

void Serialise(XsltSandbox& sandbox, xsltStylesheetPtr style, xmlDocPtr result,
               const PageSink& sink) {
  const xmlChar* encoding = nullptr;
  XSLT_GET_IMPORT_PTR(encoding, style, encoding)
  xmlCharEncodingHandlerPtr encoder = nullptr;
  if (encoding) {
    encoder = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding));
    if (encoder && xmlStrcasecmp(BAD_CAST encoder->name, BAD_CAST "UTF-8") == 0) {
      encoder = nullptr;
    }
  }
  SinkState state{&sink, nullptr};
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteToSink, CloseSink, &state, encoder);
  if (!out) Fail(sandbox, "cannot write the page");
  int saved = -1;
  // The serialiser, too, recurses once per element.
  platform::RunWithStack(kLeastStack + DocumentDepth(result) * kStackPerTemplateLevel,
                         [&] { saved = xsltSaveResultTo(out, result, style); });
  const int closed = xmlOutputBufferClose(out);
  if (state.error) std::rethrow_exception(state.error);
  if (saved < 0 || closed < 0) Fail(sandbox, "cannot write the page");
}

// libxslt's whole path: any stylesheet but the carried one.
void TransformWithLibxslt(XsltSandbox& sandbox, const std::string& document,
                          const std::string& docPath, const platform::FileContents& stylesheet,
                          const std::string& stylePath, const PageSink& sink,
                          std::size_t maxLevels) {
  ReadProblem problem = ReadProblem::None;
  XmlDocPtr doc = ReadDocument(document, docPath, problem);
  if (!doc) {
    if (problem == ReadProblem::HasDoctype) Refuse(docPath, problem);
    Fail(sandbox, "cannot read " + docPath);
  }
  // The root element is one level more than its folders.
  if (maxLevels && DocumentDepth(doc.get()) > maxLevels + 1) {
    throw TransformError(docPath + " nests folders deeper than the " + std::to_string(maxLevels) +
                         " levels a page can show");
  }
  sandbox.TakeError();  // what the parser recovered from is no fault of the stylesheet
  StylePtr style = LoadStylesheet(sandbox, stylesheet, stylePath);
  XmlDocPtr result = Apply(sandbox, style.get(), doc.get(), stylePath);
  Serialise(sandbox, style.get(), result.get(), sink);
}

// The carried stylesheet's page around the body's content, as libxslt makes it.
struct PageFrame {
  std::string head, tail;
};

PageFrame CarriedFrame(XsltSandbox& sandbox, const platform::FileContents& stylesheet,
                       const std::string& stylePath) {
  static const std::string empty = "<?xml version=\"1.0\"?><TreeView></TreeView>";
  ReadProblem problem = ReadProblem::None;
  XmlDocPtr doc = ReadDocument(empty, "tree.xml", problem);
  StylePtr style = LoadStylesheet(sandbox, stylesheet, stylePath);
  XmlDocPtr result = Apply(sandbox, style.get(), doc.get(), stylePath);
  std::string page;
  Serialise(sandbox, style.get(), result.get(), [&](std::string_view bytes) { page += bytes; });
  constexpr std::string_view kBody = "<body></body>";
  const std::size_t body = page.find(kBody);
  if (body == std::string::npos) throw TransformError("stylesheet " + stylePath + " failed");
  return {page.substr(0, body + 6), page.substr(body + 6)};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A stylesheet's text without what cannot change the page's body: its comments, the text of its
// style and script blocks (the head, which libxslt makes of the very stylesheet, carries them)
// and white space alone between tags. CDATA sections and processing instructions are
// kept as they are, so that nothing in them passes for a comment.
std::string BodyTemplatesOf(std::string_view xsl) {
  constexpr std::string_view kStyleOpen = "<style type=\"text/css\"><![CDATA[";
  constexpr std::string_view kScriptOpen = "<script type=\"text/javascript\"><![CDATA[";
  std::string out;
  out.reserve(xsl.size());
  std::size_t pos = 0;
  const auto copyThrough = [&](std::string_view end) {
    const std::size_t stop = xsl.find(end, pos);
    const std::size_t next = stop == std::string_view::npos ? xsl.size() : stop + end.size();
    out.append(xsl.substr(pos, next - pos));
    pos = next;
  };
  while (pos < xsl.size()) {
    const std::string_view rest = xsl.substr(pos);
    if (rest.starts_with("<!--")) {
      const std::size_t stop = xsl.find("-->", pos + 4);
      pos = stop == std::string_view::npos ? xsl.size() : stop + 3;
    } else if (rest.starts_with(kStyleOpen) || rest.starts_with(kScriptOpen)) {
      const std::string_view open = rest.starts_with(kStyleOpen) ? kStyleOpen : kScriptOpen;
      out.append(open);
      const std::size_t stop = xsl.find("]]>", pos + open.size());
      pos = stop == std::string_view::npos ? xsl.size() : stop;
    } else if (rest.starts_with("<![CDATA[")) {
      copyThrough("]]>");
    } else if (rest.starts_with("<?")) {
      copyThrough("?>");
    } else if (!out.empty() && out.back() == '>' && IsBlank(xsl[pos])) {
      // White space alone between two tags is no text of the page: the XSLT processor strips it.
      const std::size_t next = xsl.find_first_not_of(" \t\r\n", pos);
      if (next == std::string_view::npos || xsl[next] == '<') {
        pos = next == std::string_view::npos ? xsl.size() : next;
      } else {
        out += xsl[pos++];
      }
    } else {
      out += xsl[pos++];
    }
  }
  return out;
}

}  // namespace

bool HasCarriedBodyTemplates(std::string_view stylesheet) {
  static const std::string carried = BodyTemplatesOf(CarriedStylesheet());
  return BodyTemplatesOf(stylesheet) == carried;
}

namespace {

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

  void Piece(std::string_view bytes) {
    if (limits_.Cancelled()) throw TransformCancelled("the transformation was cancelled");
    if (writer_) return writer_->Feed(bytes);
    held_.append(bytes);
    if (!stylesheet_) Decide(false);
  }

  void End() {
    if (!stylesheet_) Decide(true);
    if (writer_) {
      writer_->Finish();
      if (limits_.flattened && writer_->Flattened()) *limits_.flattened = true;
      return;
    }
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
    if (problem == ReadProblem::Malformed && !atEnd && held_.size() < kLongestProlog) return;
    if (problem == ReadProblem::HasDoctype) Refuse(docPath_, problem);
    if (problem != ReadProblem::None) {
      throw TransformError("cannot read " + docPath_ + (detail.empty() ? "" : ": " + detail));
    }
    if (!href) throw TransformError(docPath_ + " names no stylesheet");
    const std::string folder = FolderOf(docPath_);
    const auto stylePath = StylesheetPath(*href, folder);
    if (!stylePath) {
      throw TransformError("cannot read stylesheet " + *href + ": only a stylesheet in " + folder +
                           " is applied");
    }
    stylePath_ = *stylePath;
    stylesheet_ = Read(stylePath_, "stylesheet ");
    sandbox_.AllowRead(stylesheet_->id);
    if (engine_ == TransformEngine::Fastest && HasCarriedBodyTemplates(stylesheet_->bytes)) {
      const PageFrame frame = CarriedFrame(sandbox_, *stylesheet_, stylePath_);
      writer_ = std::make_unique<TreePageWriter>(docPath_, frame.head, frame.tail, sink_,
                                                 limits_.maxLevels);
      writer_->Feed(std::exchange(held_, std::string()));
    }
  }

  XsltSandbox& sandbox_;
  const std::string docPath_;
  const PageSink& sink_;
  const TransformEngine engine_;
  const TransformLimits& limits_;
  std::string held_;  // the prolog so far, or the whole document for libxslt
  std::optional<platform::FileContents> stylesheet_;
  std::string stylePath_;
  std::unique_ptr<TreePageWriter> writer_;
};

}  // namespace

void TransformTreeDocument(const std::string& xmlPath, const PageSink& sink, TransformEngine engine,
                           const TransformLimits& limits) {
  XsltSandbox sandbox;
  const std::string docPath = platform::Absolute(xmlPath);
  DocumentPass pass(sandbox, docPath, sink, engine, limits);
  try {
    platform::ReadRegularFileInPieces(
        docPath, [&](const platform::FileId& id) { sandbox.AllowRead(id); },
        [&](std::string_view bytes) { pass.Piece(bytes); });
  } catch (const platform::SystemError& e) {
    // A stylesheet that cannot be read says so itself; this is the document.
    if (e.path() != docPath) throw;
    throw TransformError("cannot read " + docPath + ": " + platform::SystemMessage(e.error()));
  }
  pass.End();
}

std::string TransformTreeDocument(const std::string& xmlPath, TransformEngine engine) {
  std::string page;
  TransformTreeDocument(
      xmlPath, [&page](std::string_view bytes) { page.append(bytes); }, engine);
  return page;
}

}  // namespace lister
