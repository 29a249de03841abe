#include "lister/core/tree_page_writer.h"

#include <cstring>
#include <vector>

#include "lister/core/tree_document_reader.h"

namespace lister {
namespace {

// The document is parsed in pieces of this size, and the page handed on after each one.
constexpr std::size_t kPiece = 1 << 16;

// libxml2's HTML escaping of text and of attribute values ('&{...}' stays as it is in a value,
// an old HTML form that the serialiser keeps).
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' && attribute && i + 1 < text.size() && text[i + 1] == '{') {
      const std::size_t close = text.find('}', i);
      if (close != std::string_view::npos) {
        out.append(text.substr(i, close - i + 1));
        i = close;
        continue;
      }
    }
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
}

// An attribute value in the serialiser's quotes: double quotes, or single ones when the value
// holds a double quote but no single one, else double quotes with &quot;.
void AppendQuoted(std::string& out, std::string_view value) {
  if (value.find('"') == std::string_view::npos) {
    out.append("\"").append(value).append("\"");
  } else if (value.find('\'') == std::string_view::npos) {
    out.append("'").append(value).append("'");
  } else {
    out += '"';
    for (const char c : value) c == '"' ? out.append("&quot;") : out.append(1, c);
    out += '"';
  }
}

void AppendAttribute(std::string& out, std::string_view value) {
  std::string escaped;
  AppendEscaped(escaped, value, true);
  AppendQuoted(out, escaped);
}

bool KeptInUri(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-_.!~*'()@/:=?;#%&,+<>", c) != nullptr;
}

// An href as the serialiser writes it: escaped, leading blanks dropped, then every byte outside
// the URI characters it keeps written as %XX.
void AppendHref(std::string& out, std::string_view value) {
  std::string escaped;
  AppendEscaped(escaped, value, true);
  const std::size_t start = escaped.find_first_not_of(" \t\n\r");
  std::string uri;
  for (std::size_t i = start == std::string::npos ? escaped.size() : start; i < escaped.size();
       ++i) {
    const auto c = static_cast<unsigned char>(escaped[i]);
    if (c != 0 && KeptInUri(c)) {
      uri += static_cast<char>(c);
    } else {
      constexpr const char* kHex = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  AppendQuoted(out, uri);
}

constexpr const char* kLabelOpen =
    "<span class=\"clsLabel\" onmouseover=\"MouseOver(this)\" onclick=\"Click(this)\" "
    "onmouseout=\"MouseOut(this)\" onmousedown=\"MouseDown(this)\" onmouseup=\"MouseUp(this)\" "
    "title=";

// One Tree element whose opening cannot be written before it is known whether an element
// follows inside it.
struct PendingNode {
  std::string text, url, target, expanded;
  bool hasText = false, hasUrl = false, hasTarget = false, hasExpanded = false;
};

class PageWriter : public ElementHandler {
 public:
  PageWriter(const PageSink& sink, std::size_t maxLevels) : sink_(sink), maxLevels_(maxLevels) {}

  /// True once a folder deeper than the limit was met and its contents came out flat.
  bool Flattened() const { return flattened_; }

  void Start(const xmlChar* name, const xmlChar* uri, int count,
             const xmlChar** attributes) override {
    const bool isTree = !uri && xmlStrEqual(name, BAD_CAST "Tree");
    char rendered = kNot;
    if (levels_.empty()) {
      rootIsTreeView_ = !uri && xmlStrEqual(name, BAD_CAST "TreeView");
    } else if (levels_.size() == 1) {
      rendered = rootIsTreeView_ && isTree ? kNested : kNot;
    } else if (levels_.back() != kNot) {
      // Any element inside a rendered node makes it a folder; only Tree elements are rendered.
      if (pending_) {
        // A folder as deep as the limit keeps its toggle and an empty list: what it holds
        // follows it at its own level, so the page never nests deeper than the engine can.
        const bool flat = maxLevels_ && levels_.size() - 1 >= maxLevels_;
        WriteOpening(true);
        if (flat) {
          out_ += "</div></div>";
          levels_.back() = kFlat;
          flattened_ = true;
        }
      }
      rendered = isTree ? kNested : kNot;
    }
    levels_.push_back(rendered);
    if (rendered) Hold(count, attributes);
  }

  void End() override {
    if (levels_.back() != kNot) {
      if (pending_) {
        WriteOpening(false);
      } else if (levels_.back() == kNested) {
        out_ += "</div></div>";
      }
    }
    levels_.pop_back();
  }

  void Flush() {
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

 private:
  void Hold(int count, const xmlChar** attributes) {
    node_ = PendingNode{};
    for (int i = 0; i < count; ++i) {
      const xmlChar** a = attributes + 5 * i;
      // An attribute with a prefix (in a namespace, or with one that names none) is not one of
      // those matched.
      if (a[1] || a[2]) continue;
      const std::string_view value(reinterpret_cast<const char*>(a[3]),
                                   static_cast<std::size_t>(a[4] - a[3]));
      const auto take = [&](const char* name, std::string& slot, bool& has) {
        if (xmlStrEqual(a[0], BAD_CAST name)) slot.assign(value), has = true;
      };
      take("Text", node_.text, node_.hasText);
      take("URL", node_.url, node_.hasUrl);
      take("Target", node_.target, node_.hasTarget);
      take("Expanded", node_.expanded, node_.hasExpanded);
    }
    pending_ = true;
  }

  void WriteOpening(bool folder) {
    pending_ = false;
    const std::string_view expanded =
        node_.hasExpanded ? std::string_view(node_.expanded) : std::string_view("false");
    const bool open = node_.hasExpanded && node_.expanded == "true";
    out_ += "<div class=\"clsItem\" type=\"parent\"";
    if (folder) {
      out_ += " Expanded=";
      AppendAttribute(out_, expanded);
      out_ += open ? "><span class=\"clsSpace\" onclick=\"Expand(this)\"><span "
                     "class=\"clsExpand\">-</span></span>"
                   : "><span class=\"clsSpace\" onclick=\"Expand(this)\"><span "
                     "class=\"clsCollapse\">+</span></span>";
    } else {
      out_ += "><span class=\"clsSpace\"><span class=\"clsLeaf\">.</span></span>";
    }
    out_ += kLabelOpen;
    AppendAttribute(out_, node_.text);
    out_ += '>';
    if (node_.hasUrl) {
      out_ += "<a href=";
      AppendHref(out_, node_.url);
      out_ += " target=";
      AppendAttribute(out_, node_.hasTarget ? std::string_view(node_.target) : "_blank");
      out_ += '>';
      AppendEscaped(out_, node_.text, false);
      out_ += "</a>";
    } else {
      AppendEscaped(out_, node_.text, false);
    }
    out_ += "</span>";
    if (folder) {
      out_ += open ? "<div class=\"shown\" Expanded=" : "<div class=\"hide\" Expanded=";
      AppendAttribute(out_, expanded);
      out_ += '>';
    } else {
      out_ += "</div>";
    }
  }

  const PageSink& sink_;
  // Per open element: not a rendered Tree, a rendered one, or a folder rendered flat.
  static constexpr char kNot = 0, kNested = 1, kFlat = 2;
  const std::size_t maxLevels_;
  bool flattened_ = false;
  std::string out_;
  std::vector<char> levels_;
  bool rootIsTreeView_ = false;
  bool pending_ = false;
  PendingNode node_;
};

}  // namespace

struct TreePageWriter::State {
  State(std::string u, std::string_view t, const PageSink& s, std::size_t max)
      : url(std::move(u)), tail(t), sink(s), maxLevels(max), writer(s, max), stream(url, writer) {}
  std::string url;
  std::string tail;
  const PageSink& sink;
  std::size_t maxLevels;
  PageWriter writer;
  DocumentStream stream;

  [[noreturn]] void Refuse(ReadProblem problem) const {
    if (problem == ReadProblem::HasDoctype) throw TransformError(url + " " + kDoctypeRefused);
    const std::string detail = stream.Detail();
    throw TransformError("cannot read " + url + (detail.empty() ? "" : ": " + detail));
  }
};

TreePageWriter::TreePageWriter(std::string url, std::string_view head, std::string_view tail,
                               const PageSink& sink, std::size_t maxLevels)
    : state_(std::make_unique<State>(std::move(url), tail, sink, maxLevels)) {
  sink(head);
}

TreePageWriter::~TreePageWriter() = default;

bool TreePageWriter::Flattened() const { return state_->writer.Flattened(); }

void TreePageWriter::Feed(std::string_view bytes) {
  State& s = *state_;
  while (!bytes.empty()) {
    const std::string_view piece = bytes.substr(0, kPiece);
    bytes.remove_prefix(piece.size());
    // The page goes on between pieces, never from inside the parser's callbacks, so that a
    // sink that stops the page (a failed write, a cancel) unwinds through this code only.
    if (!s.stream.Feed(piece)) s.Refuse(s.stream.Finish());
    s.writer.Flush();
  }
}

void TreePageWriter::Finish() {
  State& s = *state_;
  const ReadProblem problem = s.stream.Finish();
  if (problem != ReadProblem::None) s.Refuse(problem);
  s.writer.Flush();
  s.sink(s.tail);
}

void WriteTreePage(std::string_view bytes, const std::string& url, std::string_view head,
                   std::string_view tail, const PageSink& sink) {
  TreePageWriter writer(url, head, tail, sink);
  writer.Feed(bytes);
  writer.Finish();
}

}  // namespace lister
