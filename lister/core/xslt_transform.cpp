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

#include "lister/core/xslt_sandbox.h"
#include "platform/paths.h"

namespace lister {
namespace {

// The document may be large and deep (a folder chain thousands of levels down), beyond the
// parser's default limits. Its entities stay unexpanded and nothing is fetched for it.
constexpr int kDocumentOptions = XML_PARSE_NONET | XML_PARSE_HUGE;
// Stylesheets are small: the default limits stay, and with them the guard against entity
// expansion bombs.
constexpr int kStylesheetOptions = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOCDATA;
// A folder level costs two template levels; the parser's 2,048 document levels must fit.
constexpr int kMaxTemplateDepth = 5000;

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
struct StyleFree {
  void operator()(xsltStylesheetPtr style) const { xsltFreeStylesheet(style); }
};
struct ContextFree {
  void operator()(xsltTransformContextPtr ctxt) const { xsltFreeTransformContext(ctxt); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using StylePtr = std::unique_ptr<xsltStylesheet, StyleFree>;
using ContextPtr = std::unique_ptr<xsltTransformContext, ContextFree>;

[[noreturn]] void Fail(XsltSandbox& sandbox, const std::string& what) {
  const std::string detail = sandbox.TakeMessages();
  throw TransformError(detail.empty() ? what : what + ": " + detail);
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The value of pseudo-attribute `name` in the text of a processing instruction.
std::optional<std::string> PseudoAttribute(std::string_view text, std::string_view name) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t eq = text.find('=', pos);
    if (eq == std::string_view::npos) return std::nullopt;
    const std::size_t open = text.find_first_not_of(" \t\r\n", eq + 1);
    if (open == std::string_view::npos || (text[open] != '"' && text[open] != '\'')) {
      return std::nullopt;
    }
    const std::size_t close = text.find(text[open], open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (Trim(text.substr(pos, eq - pos)) == name) {
      return std::string(text.substr(open + 1, close - open - 1));
    }
    pos = close + 1;
  }
}

bool IsXslType(const std::string& type) {
  return type == "text/xsl" || type == "text/xml" || type == "application/xml" ||
         type == "application/xslt+xml";
}

// The href of the first xml-stylesheet instruction of an XSL type before the root element.
std::optional<std::string> StylesheetHref(xmlDocPtr doc) {
  for (xmlNodePtr node = doc->children; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) break;
    if (node->type != XML_PI_NODE || !xmlStrEqual(node->name, BAD_CAST "xml-stylesheet")) {
      continue;
    }
    const std::string_view text = node->content ? reinterpret_cast<const char*>(node->content) : "";
    const auto type = PseudoAttribute(text, "type");
    if (type && IsXslType(*type)) {
      if (auto href = PseudoAttribute(text, "href")) return href;
    }
  }
  return std::nullopt;
}

std::string Unescape(const std::string& text) {
  char* raw = xmlURIUnescapeString(text.c_str(), 0, nullptr);
  std::string result = raw ? raw : "";
  xmlFree(raw);
  return result;
}

// The local path an href names, taken relative to `folder`; TransformError for any other
// address, so a document cannot make the program fetch a stylesheet from the network.
std::string StylesheetPath(const std::string& href, const std::string& folder) {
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
    if (scheme != "file") throw TransformError("stylesheet " + href + " is not a local file");
    rest = href.substr(colon + 1);
    if (rest.rfind("//localhost/", 0) == 0) {
      rest.erase(0, 11);
    } else if (rest.rfind("//", 0) == 0) {
      rest.erase(0, 2);
    }
  }
  const std::string path = Unescape(rest);
  if (path.empty()) throw TransformError("the stylesheet address is empty");
  return platform::Absolute(path[0] == '/' ? path : platform::Join(folder, path));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

StylePtr LoadStylesheet(XsltSandbox& sandbox, const std::string& path) {
  DocPtr doc(xmlReadFile(path.c_str(), nullptr, kStylesheetOptions));
  if (!doc) Fail(sandbox, "cannot read stylesheet " + path);
  StylePtr style(xsltParseStylesheetDoc(doc.get()));
  if (style) doc.release();  // now owned by the stylesheet
  const bool failed = !style || style->errors > 0;
  if (sandbox.TakeError() || failed) Fail(sandbox, "stylesheet " + path + " is not valid XSLT");
  return style;
}

DocPtr Apply(XsltSandbox& sandbox, xsltStylesheetPtr style, xmlDocPtr doc,
             const std::string& stylePath) {
  ContextPtr ctxt(xsltNewTransformContext(style, doc));
  if (!ctxt) Fail(sandbox, "cannot apply stylesheet " + stylePath);
  sandbox.Guard(ctxt.get());
  ctxt->maxTemplateDepth = kMaxTemplateDepth;
  DocPtr result(xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt.get()));
  const bool failed = !result || ctxt->state != XSLT_STATE_OK;
  if (sandbox.TakeError() || failed) Fail(sandbox, "stylesheet " + stylePath + " failed");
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
  const int saved = xsltSaveResultTo(out, result, style);
  const int closed = xmlOutputBufferClose(out);
  if (state.error) std::rethrow_exception(state.error);
  if (saved < 0 || closed < 0) Fail(sandbox, "cannot write the page");
}

}  // namespace

void TransformTreeDocument(const std::string& xmlPath, const PageSink& sink) {
  XsltSandbox sandbox;
  const std::string docPath = platform::Absolute(xmlPath);
  sandbox.AllowRead(docPath);
  DocPtr doc(xmlReadFile(docPath.c_str(), nullptr, kDocumentOptions));
  if (!doc) Fail(sandbox, "cannot read " + docPath);
  sandbox.TakeError();  // what the parser recovered from is no fault of the stylesheet
  const auto href = StylesheetHref(doc.get());
  if (!href) throw TransformError(docPath + " names no stylesheet");
  const std::string stylePath = StylesheetPath(*href, FolderOf(docPath));
  sandbox.AllowRead(stylePath);
  StylePtr style = LoadStylesheet(sandbox, stylePath);
  DocPtr result = Apply(sandbox, style.get(), doc.get(), stylePath);
  Serialise(sandbox, style.get(), result.get(), sink);
}

std::string TransformTreeDocument(const std::string& xmlPath) {
  std::string page;
  TransformTreeDocument(xmlPath, [&page](std::string_view bytes) { page.append(bytes); });
  return page;
}

}  // namespace lister
