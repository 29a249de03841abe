/*
 * Takes a document and a stylesheet through libxml2 and libxslt to a page handed to a sink.
 * Documents with a document type declaration are refused. The template recursion limit and the
 * stack for the transformation and for serialising are both sized from the document's nesting
 * depth. The sandbox collects the libraries' messages, and Fail turns them into TransformError
 * text. Serialising writes through an output buffer whose callback forwards bytes to the sink. An
 * exception from the sink is held across the C callback and rethrown once the buffer is closed.
 * CarriedFrame runs the same path on an empty TreeView document and cuts the page where the rows
 * belong.
 */
#include "lister/page/xslt_run.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxslt/imports.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

#include "lister/page/tree_document_reader.h"
#include "platform/thread_stack.h"

namespace lister {
namespace {

// A folder level costs the carried stylesheet two template levels; a stylesheet of someone
// else's gets some more, and a recursion with no end still meets the limit.
constexpr int kTemplateLevelsPerLevel = 4;
// For a document 100 levels deep: 4*100+1000 = 1400 template levels, and 1400*4096 = 5734400 bytes
// of stack, so the 8 MiB minimum applies instead.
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

// Taking the messages clears them, so one failure's text never shows up in a later one.
[[noreturn]] void Fail(XsltSandbox& sandbox, const std::string& what) {
  const std::string detail = sandbox.TakeMessages();
  throw TransformError(detail.empty() ? what : what + ": " + detail);
}

[[noreturn]] void Refuse(const std::string& path, ReadProblem problem) {
  if (problem == ReadProblem::HasDoctype) throw TransformError(path + " " + kDoctypeRefused);
  throw TransformError("cannot read " + path);
}

StylePtr LoadStylesheet(XsltSandbox& sandbox, const platform::FileContents& file,
                        const std::string& path) {
  ReadProblem problem = ReadProblem::None;
  XmlDocPtr doc = ReadDocument(file.bytes, path, problem);
  // The declaration is checked before the null document, so such a stylesheet gets the refusal
  // message rather than a generic read failure.
  if (problem == ReadProblem::HasDoctype) Refuse("stylesheet " + path, problem);
  if (!doc) Fail(sandbox, "cannot read stylesheet " + path);
  StylePtr style(xsltParseStylesheetDoc(doc.get()));
  // On failure the XmlDocPtr still owns the document and frees it.
  if (style) doc.release();  // now owned by the stylesheet
  // A stylesheet can come back even though compilation errors were counted in `errors`.
  const bool failed = !style || style->errors > 0;
  if (sandbox.TakeError() || failed) Fail(sandbox, "stylesheet " + path + " is not valid XSLT");
  return style;
}

XmlDocPtr Apply(XsltSandbox& sandbox, xsltStylesheetPtr style, xmlDocPtr doc,
                const std::string& stylePath) {
  ContextPtr ctxt(xsltNewTransformContext(style, doc));
  if (!ctxt) Fail(sandbox, "cannot apply stylesheet " + stylePath);
  // The default security preferences cover xsl:import and xsl:include; each transform context
  // needs them set as well.
  sandbox.Guard(ctxt.get());
  const std::size_t levels = DocumentDepth(doc);
  const std::size_t templateLevels = kTemplateLevelsPerLevel * levels + kSpareTemplateLevels;
  ctxt->maxTemplateDepth = static_cast<int>(templateLevels);
  XmlDocPtr result;
  // libxslt recurses once per template level: a deep tree needs a deep stack.
  platform::RunWithStack(std::max(kLeastStack, templateLevels * kStackPerTemplateLevel), [&] {
    result.reset(xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt.get()));
  });
  // Stopping on a runtime error or a terminating xsl:message changes the context's state even when
  // a result document exists.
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

// An exception cannot cross libxml2's C frames, so it is stored, and -1 marks the output buffer as
// failed.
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

// The sink belongs to the caller, so there is nothing to release here.
int CloseSink(void*) { return 0; }

void Serialise(XsltSandbox& sandbox, xsltStylesheetPtr style, xmlDocPtr result,
               const PageSink& sink) {
  const xmlChar* encoding = nullptr;
  // Finds the xsl:output encoding through the import tree, not only in the top stylesheet.
  XSLT_GET_IMPORT_PTR(encoding, style, encoding)
  xmlCharEncodingHandlerPtr encoder = nullptr;
  if (encoding) {
    encoder = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding));
    // With no encoder, the buffer passes libxml2's internal UTF-8 straight through, so a UTF-8
    // handler is dropped.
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
  // Closing flushes what is still buffered, so the sink can also be called, and throw, during this
  // step.
  const int closed = xmlOutputBufferClose(out);
  // The sink's own exception is rethrown before the write results are checked, so the caller sees
  // it rather than a generic write failure.
  if (state.error) std::rethrow_exception(state.error);
  if (saved < 0 || closed < 0) Fail(sandbox, "cannot write the page");
}

}  // namespace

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

PageFrame CarriedFrame(XsltSandbox& sandbox, const platform::FileContents& stylesheet,
                       const std::string& stylePath) {
  // The document holds only a TreeView root with no folders, so the page is the frame without
  // rows.
  static const std::string empty = "<?xml version=\"1.0\"?><TreeView></TreeView>";
  ReadProblem problem = ReadProblem::None;
  XmlDocPtr doc = ReadDocument(empty, "tree.xml", problem);
  StylePtr style = LoadStylesheet(sandbox, stylesheet, stylePath);
  XmlDocPtr result = Apply(sandbox, style.get(), doc.get(), stylePath);
  std::string page;
  Serialise(sandbox, style.get(), result.get(), [&](std::string_view bytes) { page += bytes; });
  // The rows go in the tree's list, or in the body of a page that has none.
  for (const std::string_view list : {"<div role=\"tree\"></div>", "<body></body>"}) {
    const std::size_t at = page.find(list);
    const std::size_t open = list.find('>') + 1;
    if (at != std::string::npos) return {page.substr(0, at + open), page.substr(at + open)};
  }
  // If the page has neither an empty tree list nor an empty body, there is nowhere to put the
  // rows.
  throw TransformError("stylesheet " + stylePath + " failed");
}

}  // namespace lister
