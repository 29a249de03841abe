#include "lister/core/tree_page_writer.h"

#include <cstring>
#include <vector>

#include "lister/core/tree_document_reader.h"

namespace lister {
namespace {

constexpr std::size_t kFlushAt = 1 << 18;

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
  PageWriter(const PageSink& sink) : sink_(sink) {}

  void Start(const xmlChar* name, const xmlChar* uri, int count,
             const xmlChar** attributes) override {
    const bool isTree = !uri && xmlStrEqual(name, BAD_CAST "Tree");
    bool rendered = false;
    if (levels_.empty()) {
      rootIsTreeView_ = !uri && xmlStrEqual(name, BAD_CAST "TreeView");
    } else if (levels_.size() == 1) {
      rendered = rootIsTreeView_ && isTree;
    } else if (levels_.back()) {
      // Any element inside a rendered node makes it a folder; only Tree elements are rendered.
      if (pending_) WriteOpening(true);
      rendered = isTree;
    }
    levels_.push_back(rendered);
    if (rendered) Hold(count, attributes);
  }

  void End() override {
    if (levels_.back()) {
      if (pending_) {
        WriteOpening(false);
      } else {
        out_ += "</div></div>";
      }
    }
    levels_.pop_back();
    if (out_.size() >= kFlushAt) Flush();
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
  std::string out_;
  std::vector<bool> levels_;  // per open element: is it a rendered Tree?
  bool rootIsTreeView_ = false;
  bool pending_ = false;
  PendingNode node_;
};

}  // namespace

void WriteTreePage(std::string_view bytes, const std::string& url, std::string_view head,
                   std::string_view tail, const PageSink& sink) {
  sink(head);
  PageWriter writer(sink);
  const ReadProblem problem = StreamDocument(bytes, url, writer);
  if (problem == ReadProblem::HasDoctype) throw TransformError(url + " " + kDoctypeRefused);
  if (problem != ReadProblem::None) throw TransformError("cannot read " + url);
  writer.Flush();
  sink(tail);
}

}  // namespace lister
