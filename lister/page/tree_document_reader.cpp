#include "lister/page/tree_document_reader.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <vector>

namespace lister {
namespace {

// Nesting a walk can produce, far beyond the parser's default of 256: each level costs the
// parser a few pointers, so only memory in proportion to the input is at stake.
constexpr unsigned kMaxDepth = 1'000'000;
constexpr std::size_t kChunk = 1 << 20;

// Raises the parser's depth limit for the life of one parse; the transform's lock keeps
// parses one at a time.
class DepthLimit {
 public:
  DepthLimit() : previous_(xmlParserMaxDepth) { xmlParserMaxDepth = kMaxDepth; }
  ~DepthLimit() { xmlParserMaxDepth = previous_; }
  DepthLimit(const DepthLimit&) = delete;
  DepthLimit& operator=(const DepthLimit&) = delete;

 private:
  unsigned previous_;
};

struct ParserFree {
  void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using ParserPtr = std::unique_ptr<xmlParserCtxt, ParserFree>;

// What a parse saw, beside what the parser itself keeps.
struct ParseState {
  xmlParserCtxtPtr ctxt = nullptr;
  bool doctype = false;
  bool stopped = false;  // stopped on purpose, not for a fault
  ElementHandler* handler = nullptr;
  std::optional<std::string> href;
};

// The hook runs as the declaration's name is read, before any of its declarations.
void RefuseDoctype(ParseState& state) {
  state.doctype = true;
  xmlStopParser(state.ctxt);
}

ParseState& StateOf(void* ctx) { return *static_cast<ParseState*>(ctx); }

// Feeds `bytes` to a push parser made from `sax` (null: libxml2's tree builder, whose user data
// is the parser itself, so the state travels in _private).
ReadProblem Parse(std::string_view bytes, const std::string& url, xmlSAXHandler* sax,
                  void* userData, ParseState& state, int options, ParserPtr& parser) {
  DepthLimit depth;
  const int head = static_cast<int>(std::min<std::size_t>(bytes.size(), 4));
  parser.reset(xmlCreatePushParserCtxt(sax, userData, bytes.data(), head, url.c_str()));
  if (!parser) return ReadProblem::Malformed;
  state.ctxt = parser.get();
  parser->_private = &state;
  xmlCtxtUseOptions(parser.get(), options);
  std::size_t pos = static_cast<std::size_t>(head);
  for (;;) {
    const std::size_t size = std::min(kChunk, bytes.size() - pos);
    const bool last = pos + size == bytes.size();
    xmlParseChunk(parser.get(), bytes.data() + pos, static_cast<int>(size), last ? 1 : 0);
    pos += size;
    if (last || state.doctype || state.stopped || parser->disableSAX) break;
  }
  if (state.doctype) return ReadProblem::HasDoctype;
  if (state.stopped) return ReadProblem::None;
  return parser->wellFormed ? ReadProblem::None : ReadProblem::Malformed;
}

void StreamDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseDoctype(StateOf(ctx));
}

void StreamStart(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, int,
                 const xmlChar**, int count, int, const xmlChar** attributes) {
  // A prefix that names no namespace stays part of the name, as in the tree libxslt matches:
  // <T:Tree/> is no Tree element.
  if (prefix && !uri) {
    const std::string qualified = std::string(reinterpret_cast<const char*>(prefix)) + ":" +
                                  reinterpret_cast<const char*>(name);
    StateOf(ctx).handler->Start(reinterpret_cast<const xmlChar*>(qualified.c_str()), uri, count,
                                attributes);
    return;
  }
  StateOf(ctx).handler->Start(name, uri, count, attributes);
}

void StreamEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  StateOf(ctx).handler->End();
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

void PrologInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  ParseState& state = StateOf(ctx);
  if (state.href || !xmlStrEqual(target, BAD_CAST "xml-stylesheet")) return;
  const std::string_view text = data ? reinterpret_cast<const char*>(data) : "";
  const auto type = PseudoAttribute(text, "type");
  if (type && IsXslType(*type)) state.href = PseudoAttribute(text, "href");
}

void PrologEnds(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                int, int, const xmlChar**) {
  ParseState& state = StateOf(ctx);
  state.stopped = true;
  xmlStopParser(state.ctxt);
}

void TreeDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseDoctype(StateOf(static_cast<xmlParserCtxtPtr>(ctx)->_private));
}

// A handler that sees nothing but refuses a document type declaration.
xmlSAXHandler RefusingHandler() {
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.internalSubset = StreamDoctype;
  return sax;
}

// What the parser said of the fault it stopped on, with its line.
std::string ParserDetail(xmlParserCtxtPtr parser) {
  if (!parser || !parser->lastError.message) return "";
  std::string text = parser->lastError.message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return "line " + std::to_string(parser->lastError.line) + ": " + text;
}

}  // namespace

struct DocumentStream::State {
  DepthLimit depth;
  xmlSAXHandler sax{};
  ParseState parse;
  ParserPtr parser;
  std::string url;
  bool started = false;
  bool finished = false;
  std::string head;  // the first bytes, which tell the parser the encoding
};

DocumentStream::DocumentStream(const std::string& url, ElementHandler& handler)
    : state_(std::make_unique<State>()) {
  state_->sax = RefusingHandler();
  state_->sax.startElementNs = StreamStart;
  state_->sax.endElementNs = StreamEnd;
  state_->parse.handler = &handler;
  state_->url = url;
}

DocumentStream::~DocumentStream() = default;

bool DocumentStream::Feed(std::string_view bytes) {
  State& s = *state_;
  if (!s.started) {
    s.head.append(bytes);
    if (s.head.size() < 4) return true;
    s.parser.reset(xmlCreatePushParserCtxt(&s.sax, &s.parse, s.head.data(), 4, s.url.c_str()));
    if (!s.parser) return false;
    s.started = true;
    s.parse.ctxt = s.parser.get();
    s.parser->_private = &s.parse;
    // With no declarations allowed, only the predefined entities remain to be replaced.
    xmlCtxtUseOptions(s.parser.get(), XML_PARSE_NONET | XML_PARSE_NOENT);
    bytes = std::string_view(s.head).substr(4);
  }
  while (!bytes.empty() && !s.parse.doctype && !s.parser->disableSAX) {
    const std::size_t size = std::min(kChunk, bytes.size());
    xmlParseChunk(s.parser.get(), bytes.data(), static_cast<int>(size), 0);
    bytes.remove_prefix(size);
  }
  s.head.clear();
  return !s.parse.doctype && !s.parser->disableSAX;
}

ReadProblem DocumentStream::Finish() {
  State& s = *state_;
  if (!s.started) {
    // Shorter than the parser's first look: parsed in one go.
    ParserPtr parser;
    ParseState state;
    state.handler = s.parse.handler;
    const ReadProblem problem =
        Parse(s.head, s.url, &s.sax, &state, state, XML_PARSE_NONET | XML_PARSE_NOENT, parser);
    s.parser = std::move(parser);
    return problem;
  }
  if (!s.finished && !s.parse.doctype && !s.parser->disableSAX) {
    xmlParseChunk(s.parser.get(), nullptr, 0, 1);
  }
  s.finished = true;
  if (s.parse.doctype) return ReadProblem::HasDoctype;
  return s.parser->wellFormed ? ReadProblem::None : ReadProblem::Malformed;
}

std::string DocumentStream::Detail() const { return ParserDetail(state_->parser.get()); }

ReadProblem StreamDocument(std::string_view bytes, const std::string& url,
                           ElementHandler& handler) {
  DocumentStream stream(url, handler);
  stream.Feed(bytes);
  return stream.Finish();
}

std::optional<std::string> StylesheetHref(std::string_view bytes, const std::string& url,
                                          ReadProblem& problem, std::string* detail) {
  xmlSAXHandler sax = RefusingHandler();
  sax.processingInstruction = PrologInstruction;
  sax.startElementNs = PrologEnds;
  ParseState state;
  ParserPtr parser;
  problem = Parse(bytes, url, &sax, &state, state, XML_PARSE_NONET, parser);
  if (problem == ReadProblem::None && !state.stopped) problem = ReadProblem::Malformed;
  if (detail && problem == ReadProblem::Malformed) *detail = ParserDetail(parser.get());
  return problem == ReadProblem::None ? state.href : std::nullopt;
}

XmlDocPtr ReadDocument(std::string_view bytes, const std::string& url, ReadProblem& problem) {
  ParseState state;
  ParserPtr parser;
  // The tree builder's handler (its user data is the parser), with the declaration hook swapped
  // for the refusal.
  xmlSAXHandler sax{};
  xmlSAXVersion(&sax, 2);
  sax.internalSubset = TreeDoctype;
  problem = Parse(bytes, url, &sax, nullptr, state, XML_PARSE_NONET, parser);
  XmlDocPtr doc(parser ? parser->myDoc : nullptr);
  if (parser) parser->myDoc = nullptr;
  if (problem != ReadProblem::None) doc.reset();
  return doc;
}

std::size_t DocumentDepth(xmlDocPtr doc) {
  xmlNodePtr const root = xmlDocGetRootElement(doc);
  if (!root) return 0;
  // Iterative, as a deep document would overflow a recursive walk.
  std::size_t depth = 1, deepest = 1;
  xmlNodePtr node = root;
  for (;;) {
    if (node->type == XML_ELEMENT_NODE && node->children) {
      node = node->children;
      ++depth;
    } else {
      while (node != root && !node->next) {
        node = node->parent;
        --depth;
      }
      if (node == root) return deepest;
      node = node->next;
    }
    if (node->type == XML_ELEMENT_NODE) deepest = std::max(deepest, depth);
  }
}

}  // namespace lister
