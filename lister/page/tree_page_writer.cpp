#include "lister/page/tree_page_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lister/core/percent_encoding.h"
#include "lister/page/tree_document_reader.h"
#include "lister/page/tree_page_rows.h"

namespace lister {
namespace {

// The document is parsed in pieces of this size, and the page handed on after each one.
constexpr std::size_t kPiece = 1 << 16;
// The most page one piece should hand on, and the shortest piece: see TreePageWriter::Feed.
constexpr std::size_t kPageBudget = 1 << 20, kShortestPiece = 64, kShortestEndTag = 7;

bool NeedsEscaping(std::string_view text) {
  for (const char c : text) {
    if (c == '<' || c == '>' || c == '&') return true;
  }
  return false;
}

// libxml2's HTML escaping of text and of attribute values ('&{...}' stays as it is in a value,
// an old HTML form that the serialiser keeps).
// In rows held as script data, a '<' kept that way is written as "&lt;", which gives the same
// value and cannot end the data early.
void AppendEscaped(std::string& out, std::string_view text, bool attribute, bool inert = false) {
  // Most names hold nothing to escape.
  if (!NeedsEscaping(text)) {
    out.append(text);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' && attribute && i + 1 < text.size() && text[i + 1] == '{') {
      const std::size_t close = text.find('}', i);
      if (close != std::string_view::npos) {
        for (const char kept : text.substr(i, close - i + 1)) {
          kept == '<' && inert ? void(out += "&lt;") : void(out += kept);
        }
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

void AppendAttribute(std::string& out, std::string_view value, bool inert) {
  if (!NeedsEscaping(value) && value.find('"') == std::string_view::npos) {
    out.append(1, '"').append(value).append(1, '"');
    return;
  }
  std::string escaped;
  AppendEscaped(escaped, value, true, inert);
  AppendQuoted(out, escaped);
}

// An href as the serialiser writes it: escaped, leading blanks dropped, then every byte outside
// the URI characters it keeps written as %XX.
// Appends `bytes` URI-encoded as the serialiser writes an href, leading blanks dropped. The
// bytes it keeps are looked up rather than searched for: a run has one link per file.
void AppendHrefBytes(std::string& out, std::string_view bytes) {
  static const auto kept = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
      std::string one;
      AppendUriEncoded(one, std::string(1, static_cast<char>(byte)), kHrefKept);
      table[byte] = one.size() == 1;
    }
    return table;
  }();
  const std::size_t start = bytes.find_first_not_of(" \t\n\r");
  if (start == std::string_view::npos) return;
  for (const char c : bytes.substr(start)) {
    const auto byte = static_cast<unsigned char>(c);
    kept[byte] ? void(out += c) : AppendPercentEncoded(out, byte);
  }
}

void AppendHref(std::string& out, std::string_view value, bool inert) {
  // Without anything to escape the encoded link holds no quote: '"' is always encoded.
  if (!NeedsEscaping(value)) {
    out += '"';
    AppendHrefBytes(out, value);
    out += '"';
    return;
  }
  std::string escaped;
  AppendEscaped(escaped, value, true);
  std::string uri;
  AppendHrefBytes(uri, escaped);
  if (inert) {
    std::string safe;
    for (const char c : uri) c == '<' ? void(safe += "&lt;") : void(safe += c);
    uri.swap(safe);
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

// The rows some markup shows, counted as the document has its folders, with every folder open,
// and its top rows alone (every folder closed).
struct RowCount {
  std::uint64_t shown = 0, all = 0, direct = 0;
  RowCount& operator+=(const RowCount& other) {
    shown += other.shown, all += other.all, direct += other.direct;
    return *this;
  }
};

// A folder whose rows are held back: the markup of its rows since its last run was handed on
// (runs of at most about a part's size), and the places of the runs handed on.
struct HeldFolder {
  PendingNode node;      // its own row, written when it ends
  bool written = false;  // its row and the opening of its list went out before the holding began
  bool open = false;
  std::size_t sharedText = 0;  // bytes of node.text left to the folder open inside it
  std::string rows;            // records (see WriteRecord)
  std::string labels;          // the labels of `rows`, one a line, for finding them unmade
  std::string lastHref;        // the last link of `rows` at this folder's level
  std::string runStart;        // the link before the first one of `rows` at this folder's level
  RowCount rowsCount;
  std::string holds;  // the runs whose places are in `rows`
  std::string places, placesMarkup;
  std::string runs;  // the runs of `places`
  RowCount placed;
};

// Held rows travel as records, fields ended by kEnd, which no field holds: each field is markup
// whose every '<' is escaped. The page's script (TreePageRowsScript) turns them back into the
// very markup WriteOpening writes:
//   L|F|G: a leaf, an open folder, a closed one; l|f|g: the same with a link
//   fields: [G: Expanded as quoted], title as quoted, label ("" when the title's inside),
//     [link: how many bytes it shares with the link before it at its level, the rest of the
//     href as quoted, target as quoted ("" for "_blank")]
//   E: the end of a folder's list; P: a held run's place (part, shown, all, direct rows)
//   S: the link a run's first link shares its bytes with, when that is not "" (first in a run)
// A folder's first link shares its bytes with the link before its row (or its own link).
constexpr std::string_view kEnd = "<|";

class PageWriter : public ElementHandler {
 public:
  PageWriter(const PageSink& sink, std::size_t maxLevels, std::optional<HeldRows> held,
             std::string head)
      : sink_(sink), maxLevels_(maxLevels), held_(held), head_(std::move(head)) {}

  /// The size of the longest node text so far.
  std::size_t LongestText() const { return longestText_; }

  /// The rows held back from the page's markup.
  std::uint64_t HeldCount() const { return heldCount_; }

  /// The head goes out once the page's title is known: the first top-level node's text.
  void WriteHead(std::string_view title) {
    if (headWritten_) return;
    headWritten_ = true;
    constexpr std::string_view kEmptyTitle = "<title></title>";
    const std::size_t at = head_.find(kEmptyTitle);
    if (at != std::string::npos && !title.empty()) {
      std::string text;
      AppendEscaped(text, title, false);
      head_.insert(at + kEmptyTitle.size() - 8, text);
    }
    out_.insert(0, head_);
    head_.clear();
    head_.shrink_to_fit();
  }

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
      if (pending_) BecomeFolder();
      rendered = isTree ? kNested : kNot;
    }
    if (rendered && held_ && !holding_ && rowsWritten_ >= held_->firstRows) StartHolding();
    levels_.push_back(rendered);
    if (rendered) Hold(count, attributes);
    if (rendered && levels_.size() == 2) WriteHead(node_.hasText ? node_.text : "");
  }

  void End() override {
    if (levels_.back() != kNot) {
      if (pending_) {
        EndLeaf();
      } else if (levels_.back() == kNested) {
        EndFolder();
      }
    }
    levels_.pop_back();
  }

  /// Hands on the rows still held at the body's level, with their places.
  void EndDocument() {
    WriteHead("");
    if (!holding_ || folders_.empty()) return;
    HeldFolder& body = folders_.back();
    if (!body.rows.empty()) HandOn(body);
    out_ += body.placesMarkup;
    folders_.clear();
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
    longestText_ = std::max(longestText_, node_.text.size());
  }

  static bool IsOpen(const PendingNode& node) {
    return node.hasExpanded && node.expanded == "true";
  }

  // The pending node turns out to hold an element.
  void BecomeFolder() {
    pending_ = false;
    // A folder as deep as the limit keeps its toggle and an empty list: what it holds follows
    // it at its own level, so the page never nests deeper than the engine can.
    const bool flat = maxLevels_ && levels_.size() - 1 >= maxLevels_;
    if (flat) flattened_ = true;
    if (!holding_) {
      WriteOpening(out_, node_, true);
      ++rowsWritten_;
      if (flat) {
        out_ += "</div></div>";
        levels_.back() = kFlat;
      }
      return;
    }
    if (flat) {
      HeldFolder& folder = folders_.back();
      WriteRecord(folder, node_, true);
      folder.rows.append("E").append(kEnd);
      folder.rowsCount += RowCount{1, 1, 1};
      levels_.back() = kFlat;
      return EndRow(folder);
    }
    // Its links share most of their bytes with the last one before it, which the page's
    // script has at hand when it comes to them (see WriteRecord).
    std::string start;
    if (node_.hasUrl) {
      AppendHref(start, node_.url, true);
    } else {
      start = folders_.back().lastHref;
    }
    ShareText(folders_.back(), node_.text);
    HeldFolder& folder = folders_.emplace_back();
    folder.node = node_;
    folder.open = IsOpen(node_);
    folder.lastHref = folder.runStart = std::move(start);
  }

  void EndLeaf() {
    pending_ = false;
    if (!holding_) {
      WriteOpening(out_, node_, false);
      ++rowsWritten_;
      return;
    }
    HeldFolder& folder = folders_.back();
    WriteRecord(folder, node_, false);
    folder.rowsCount += RowCount{1, 1, 1};
    EndRow(folder);
  }

  void EndFolder() {
    if (!holding_) {
      out_ += "</div></div>";
      return;
    }
    HeldFolder done = std::move(folders_.back());
    folders_.pop_back();
    RestoreText(folders_.back(), done.node.text);
    if (done.written) {
      // Its row and its first rows went out as they are: the places of the rest follow them.
      if (!done.rows.empty()) HandOn(done);
      out_ += done.placesMarkup;
      out_ += "</div></div>";
      return;
    }
    HeldFolder& parent = folders_.back();
    WriteRecord(parent, done.node, true);
    RowCount inside;
    if (done.runs.empty() && done.rows.size() <= held_->partBytes) {
      // Small enough to travel within its parent's run.
      parent.rows += done.rows;
      parent.labels += done.labels;
      parent.holds += done.holds;
      inside = done.rowsCount;
    } else {
      if (!done.rows.empty()) HandOn(done);
      parent.rows += done.places;
      parent.holds += done.runs;
      inside = done.placed;
    }
    parent.rows.append("E").append(kEnd);
    parent.rowsCount += RowCount{1 + (done.open ? inside.shown : 0), 1 + inside.all, 1};
    EndRow(parent);
  }

  // A folder's text is most often the start of the text of the folder opened inside it (its
  // path): while that one is open, only the bytes it does not share are kept, so that a deep
  // chain of folders holds each path once rather than once a level.
  static void ShareText(HeldFolder& outer, const std::string& inner) {
    if (outer.written) return;
    std::string& text = outer.node.text;
    const std::size_t most = std::min(text.size(), inner.size());
    std::size_t shared = 0;
    while (shared < most && text[shared] == inner[shared]) ++shared;
    text.erase(0, shared);
    text.shrink_to_fit();
    outer.sharedText = shared;
  }

  static void RestoreText(HeldFolder& outer, const std::string& inner) {
    if (outer.written) return;
    outer.node.text.insert(0, inner, 0, outer.sharedText);
    outer.sharedText = 0;
  }

  void EndRow(HeldFolder& folder) {
    if (folder.rows.size() >= held_->partBytes) HandOn(folder);
  }

  // The folders open now went out as they are; what follows in them is held.
  void StartHolding() {
    holding_ = true;
    folders_.emplace_back().written = true;  // the body
    for (const char level : levels_) {
      if (level == kNested) folders_.emplace_back().written = true;
    }
  }

  // Hands on the rows `folder` holds as one run: script data, which the page's parser keeps
  // as text, and a place for it in the folder's list.
  void HandOn(HeldFolder& folder) {
    const std::string part = std::to_string(++parts_);
    out_ += "<script type=\"text/x-ramivue-rows\" data-part=\"" + part + "\"";
    if (!folder.holds.empty()) out_ += " data-holds=\"" + folder.holds.substr(1) + "\"";
    out_ += '>';
    if (!folder.runStart.empty())
      out_.append("S").append(kEnd).append(folder.runStart).append(kEnd);
    out_ += folder.rows;
    out_ += "</script><script type=\"text/x-ramivue-labels\" data-part=\"" + part + "\">";
    out_ += folder.labels;
    out_ += "</script>";
    const RowCount& c = folder.rowsCount;
    const std::string shown = std::to_string(c.shown), all = std::to_string(c.all),
                      direct = std::to_string(c.direct);
    folder.placesMarkup += "<div class=\"clsRows\" data-part=\"" + part + "\" data-rows=\"" +
                           shown + "\" data-all=\"" + all + "\" data-direct=\"" + direct +
                           "\"></div>";
    folder.places.append("P").append(kEnd);
    for (const std::string* field : {&part, &shown, &all, &direct}) {
      folder.places.append(*field).append(kEnd);
    }
    folder.runs += " " + part;
    folder.placed += c;
    folder.rows.clear();
    folder.labels.clear();
    folder.runStart = folder.lastHref;
    folder.holds.clear();
    folder.rowsCount = RowCount{};
  }

  // The record of a row (see kEnd) at `folder`'s level.
  void WriteRecord(HeldFolder& folder, const PendingNode& node, bool isFolder) {
    ++heldCount_;
    std::string& out = folder.rows;
    const bool open = IsOpen(node);
    char kind = isFolder ? (open ? 'F' : 'G') : 'L';
    if (node.hasUrl) kind = static_cast<char>(kind - 'A' + 'a');
    out.append(1, kind).append(kEnd);
    if (isFolder && !open) {
      AppendAttribute(out, node.hasExpanded ? std::string_view(node.expanded) : "false", true);
      out.append(kEnd);
    }
    const std::size_t title = out.size();
    AppendAttribute(out, node.text, true);
    const std::string inside = out.substr(title + 1, out.size() - title - 2);
    out.append(kEnd);
    std::string label;
    AppendEscaped(label, node.text, false);
    if (label != inside) out.append(label);
    out.append(kEnd);
    folder.labels.append(label).append("\n");
    if (node.hasUrl) {
      std::string href;
      AppendHref(href, node.url, true);
      std::size_t shared = 0;
      const std::size_t most = std::min(href.size(), folder.lastHref.size());
      while (shared < most && href[shared] == folder.lastHref[shared]) ++shared;
      out.append(std::to_string(shared)).append(kEnd);
      out.append(href, shared).append(kEnd);
      if (node.hasTarget) {
        std::string target;
        AppendAttribute(target, node.target, true);
        if (target != "\"_blank\"") out.append(target);
      }
      out.append(kEnd);
      folder.lastHref = std::move(href);
    }
  }

  static void WriteOpening(std::string& out, const PendingNode& node, bool folder) {
    const std::string_view expanded =
        node.hasExpanded ? std::string_view(node.expanded) : std::string_view("false");
    const bool open = IsOpen(node);
    out += "<div class=\"clsItem\" type=\"parent\" role=\"treeitem\" tabindex=\"-1\"";
    if (folder) {
      out += open ? " aria-expanded=\"true\" Expanded=" : " aria-expanded=\"false\" Expanded=";
      AppendAttribute(out, expanded, false);
      out += open ? "><span class=\"clsSpace\" aria-hidden=\"true\" onclick=\"Expand(this)\">"
                    "<span class=\"clsExpand\">-</span></span>"
                  : "><span class=\"clsSpace\" aria-hidden=\"true\" onclick=\"Expand(this)\">"
                    "<span class=\"clsCollapse\">+</span></span>";
    } else {
      out +=
          "><span class=\"clsSpace\" aria-hidden=\"true\"><span "
          "class=\"clsLeaf\">.</span></span>";
    }
    out += kLabelOpen;
    AppendAttribute(out, node.text, false);
    out += '>';
    if (node.hasUrl) {
      out += "<a href=";
      AppendHref(out, node.url, false);
      out += " target=";
      AppendAttribute(out, node.hasTarget ? std::string_view(node.target) : "_blank", false);
      out += '>';
      AppendEscaped(out, node.text, false);
      out += "</a>";
    } else {
      AppendEscaped(out, node.text, false);
    }
    out += "</span>";
    if (folder) {
      out += open ? "<div role=\"group\" class=\"shown\" Expanded="
                  : "<div role=\"group\" class=\"hide\" Expanded=";
      AppendAttribute(out, expanded, false);
      out += '>';
    } else {
      out += "</div>";
    }
  }

  const PageSink& sink_;
  // Per open element: not a rendered Tree, a rendered one, or a folder rendered flat.
  static constexpr char kNot = 0, kNested = 1, kFlat = 2;
  const std::size_t maxLevels_;
  const std::optional<HeldRows> held_;
  bool flattened_ = false;
  std::string out_;
  std::vector<char> levels_;
  bool rootIsTreeView_ = false;
  bool pending_ = false;
  PendingNode node_;
  std::uint64_t rowsWritten_ = 0;
  bool holding_ = false;
  std::vector<HeldFolder> folders_;  // once holding: the body, then each open folder
  std::uint64_t parts_ = 0;
  std::uint64_t heldCount_ = 0;
  std::size_t longestText_ = 0;
  std::string head_;
  bool headWritten_ = false;
};

}  // namespace

struct TreePageWriter::State {
  State(std::string u, std::string head, std::string_view t, const PageSink& s, std::size_t max,
        std::optional<HeldRows> held)
      : url(std::move(u)),
        tail(t),
        sink(s),
        writer(s, max, held, std::move(head)),
        stream(url, writer) {}
  std::string url;
  std::string tail;
  const PageSink& sink;
  PageWriter writer;
  DocumentStream stream;

  [[noreturn]] void Refuse(ReadProblem problem) const {
    if (problem == ReadProblem::HasDoctype) throw TransformError(url + " " + kDoctypeRefused);
    const std::string detail = stream.Detail();
    throw TransformError("cannot read " + url + (detail.empty() ? "" : ": " + detail));
  }
};

TreePageWriter::TreePageWriter(std::string url, std::string_view head, std::string_view tail,
                               const PageSink& sink, std::size_t maxLevels,
                               std::optional<HeldRows> held)
    : state_(std::make_unique<State>(std::move(url), WithRowsScript(head, held.has_value()), tail,
                                     sink, maxLevels, held)) {}

std::string TreePageWriter::WithRowsScript(std::string_view head, bool held) {
  if (!held) return std::string(head);
  // The script that makes the held rows goes last in the head, after the page's own.
  std::size_t end = head.rfind("</head>");
  if (end == std::string_view::npos) end = head.size();
  std::string withScript(head.substr(0, end));
  withScript.append("<script type=\"text/javascript\">").append(TreePageRowsScript());
  withScript.append("</script>").append(head.substr(end));
  return withScript;
}

std::string TreePageWriter::NoScriptNote(std::uint64_t held) {
  return "<noscript><p>此页的行由 JavaScript 显示：未启用 JavaScript 时只显示前面的行，另有 " +
         std::to_string(held) + " 行未显示，其所在的文件夹看起来是空的。</p></noscript>";
}

TreePageWriter::~TreePageWriter() = default;

bool TreePageWriter::Flattened() const { return state_->writer.Flattened(); }

void TreePageWriter::Feed(std::string_view bytes) {
  State& s = *state_;
  while (!bytes.empty()) {
    // Each end tag can hand on a row as long as a node's text, and a deep chain ends thousands
    // of folders whose texts are whole paths in a few bytes: the pieces get shorter as the texts
    // get longer, so that what a piece hands on stays about the same.
    const std::size_t budget = kPageBudget / (1 + s.writer.LongestText()) * kShortestEndTag;
    const std::string_view piece = bytes.substr(0, std::clamp(budget, kShortestPiece, kPiece));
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
  s.writer.EndDocument();
  s.writer.Flush();
  const std::uint64_t held = s.writer.HeldCount();
  if (held == 0) return s.sink(s.tail);
  // Without script the held rows never appear: the note says so, at the end of the tree's list.
  std::string tail = s.tail;
  const std::size_t at = tail.rfind("</div></body>");
  tail.insert(at == std::string::npos ? 0 : at, NoScriptNote(held));
  s.sink(tail);
}

void WriteTreePage(std::string_view bytes, const std::string& url, std::string_view head,
                   std::string_view tail, const PageSink& sink) {
  TreePageWriter writer(url, head, tail, sink);
  writer.Feed(bytes);
  writer.Finish();
}

}  // namespace lister
