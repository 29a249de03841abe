#pragma once
// Reads tree documents that may come from anyone: a document type declaration (and with it any
// entity declaration) is refused before its contents are looked at, nothing is fetched, and a
// document is allowed to nest as deep as a walk can go.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lister {

struct XmlDocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

/// What the parsers report besides success.
enum class ReadProblem { None, Malformed, HasDoctype };

/// The reason a document with a document type declaration is refused, for messages.
inline constexpr const char* kDoctypeRefused =
    "holds a document type declaration, which tree documents never have";

/// Receives a document's elements in order (SAX, no tree in memory). Attributes come as
/// libxml2's SAX2 array: five pointers each (local name, prefix, URI, value, value end).
class ElementHandler {
 public:
  virtual ~ElementHandler() = default;
  virtual void Start(const xmlChar* name, const xmlChar* uri, int attributeCount,
                     const xmlChar** attributes) = 0;
  virtual void End() = 0;
};

/// Streams `bytes` (whose address is `url`, for messages) through `handler`. Predefined
/// entities and character references in values are decoded. Returns the outcome; the handler may
/// have seen part of a document that then turned out malformed.
ReadProblem StreamDocument(std::string_view bytes, const std::string& url, ElementHandler& handler);

/// The same for a document that comes in pieces, never held whole.
class DocumentStream {
 public:
  DocumentStream(const std::string& url, ElementHandler& handler);
  ~DocumentStream();
  DocumentStream(const DocumentStream&) = delete;
  DocumentStream& operator=(const DocumentStream&) = delete;

  /// Parses the next piece; false once the parse has stopped on a fault or a refusal, which
  /// Finish then reports.
  bool Feed(std::string_view bytes);
  /// Ends the document and returns the outcome.
  ReadProblem Finish();
  /// Why the document is malformed, as the parser said it ("line N: ..."); "" otherwise.
  std::string Detail() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The href of the first xml-stylesheet instruction of an XSL type before the root element, read
/// from the prolog only; `problem` tells a refused or malformed prolog, and `detail`, when
/// given, what the parser said of a malformed one.
std::optional<std::string> StylesheetHref(std::string_view bytes, const std::string& url,
                                          ReadProblem& problem, std::string* detail = nullptr);

/// The whole document as a tree, entities left as they are; null with `problem` set on failure.
XmlDocPtr ReadDocument(std::string_view bytes, const std::string& url, ReadProblem& problem);

/// The deepest element nesting of `doc` (the root element is 1).
std::size_t DocumentDepth(xmlDocPtr doc);

}  // namespace lister
