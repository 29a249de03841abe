// The page the carried stylesheet makes of tree documents, read back with libxml2's HTML
// parser: every node's divs, classes, toggles, label handlers, titles and links, in order.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lister/page/stylesheet.h"
#include "lister/page/xslt_transform.h"
#include "tests/lister/web_fixture.h"
#include "tests/support/temp_tree.h"

namespace {

using namespace web_fixture;

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using HtmlDoc = std::unique_ptr<xmlDoc, DocFree>;

// Parses with libxml2's lenient HTML parser, silencing errors and warnings and forbidding network
// access; a null result means libxml2 produced no document, which Outline reports as
// "!unparsable".
HtmlDoc ParseHtml(const std::string& html) {
  return HtmlDoc(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
}

/// The page the carried stylesheet makes of `document`.
std::string Render(const std::string& document) {
  // The stylesheet is written as tree.xsl beside tree.xml in a fresh temporary folder, so the
  // transform finds it beside the document whatever the current folder is.
  testing_support::TempTree tree;
  tree.file("tree.xml", document).file("tree.xsl", std::string(lister::CarriedStylesheet()));
  return lister::TransformTreeDocument(tree.path("tree.xml"));
}

std::string Attr(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
  xmlFree(value);
  return text;
}

// Gives the node's whole text content, its descendants' text concatenated, or "" when libxml2
// returns nothing.
std::string Text(xmlNodePtr node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Keeps only element children, skipping text, comments and whitespace. A null parent gives an
// empty list, so Outline can pass Find's result straight in without checking it.
std::vector<xmlNodePtr> Elements(xmlNodePtr parent) {
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  }
  return out;
}

// Searches depth first through `node`, its descendants, then its following siblings, and returns
// the first element of that name in document order, or null.
xmlNodePtr Find(xmlNodePtr node, const char* name) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name)) return node;
    if (xmlNodePtr found = Find(node->children, name)) return found;
  }
  return nullptr;
}

// Percent-decodes an href for the outline: "/r/sub/中文 100%25.txt" becomes "/r/sub/中文 100%.txt". It
// gives "" if libxml2 returns null.
std::string Decoded(const std::string& href) {
  char* raw = xmlURIUnescapeString(href.c_str(), 0, nullptr);
  std::string text = raw ? raw : "";
  xmlFree(raw);
  return text;
}

/// Describes the rendering of one node and its children as outline lines:
///   folder: `- "TEXT" [EXPANDED] shown` (or `+ ... hide`), children indented below;
///   leaf:   `. "TEXT"`, with ` -> HREF(decoded) TARGET` for a link.
/// Anything that departs from the node structure is written into the line as `!what`.
void Describe(xmlNodePtr item, const std::string& indent, std::string& out) {
  // Mismatches are gathered and appended to this node's outline line, so a failing case shows each
  // fault at the node where it occurs in one string diff.
  std::string problems;
  auto expect = [&problems](bool ok, const std::string& what) {
    if (!ok) problems += " !" + what;
  };
  expect(xmlStrEqual(item->name, BAD_CAST "div"), "item is not a div");
  expect(Attr(item, "class") == "clsItem", "item class " + Attr(item, "class"));
  expect(Attr(item, "type") == "parent", "item type " + Attr(item, "type"));
  const auto parts = Elements(item);
  // An item needs at least a toggle and a label; with fewer, the problem line is written and its
  // children are not visited.
  if (parts.size() < 2) {
    out += indent + "!item without toggle and label\n";
    return;
  }
  const xmlNodePtr toggle = parts[0];
  const xmlNodePtr label = parts[1];
  // Exactly three element children (toggle, label, children div) make a folder; any other count of
  // two or more is checked as a leaf.
  const bool folder = parts.size() == 3;
  std::string line;
  // What a screen reader and the keyboard need: a tree item, its state, its toggle not read.
  expect(Attr(item, "role") == "treeitem", "item role " + Attr(item, "role"));
  expect(Attr(item, "tabindex") == "-1", "item tabindex " + Attr(item, "tabindex"));
  expect(Attr(toggle, "aria-hidden") == "true", "toggle read aloud");
  if (folder) {
    // A folder's aria-expanded must match whether its children div is visible: class "shown"
    // requires "true", anything else "false".
    const std::string shown = Attr(parts[2], "class") == "shown" ? "true" : "false";
    expect(Attr(item, "aria-expanded") == shown, "aria-expanded " + Attr(item, "aria-expanded"));
    expect(Attr(parts[2], "role") == "group", "children role " + Attr(parts[2], "role"));
  } else {
    expect(Attr(item, "aria-expanded") == "<none>", "leaf has aria-expanded");
  }

  expect(Attr(toggle, "class") == "clsSpace", "toggle class " + Attr(toggle, "class"));
  const auto marks = Elements(toggle);
  // The mark is "class:text" of the toggle's single inner span, for example "clsExpand:-"; any
  // other number of spans gives "?", which fails the mark checks.
  const std::string mark = marks.size() == 1 ? Attr(marks[0], "class") + ":" + Text(marks[0]) : "?";
  if (folder) {
    expect(Attr(toggle, "onclick") == "Expand(this)", "toggle onclick " + Attr(toggle, "onclick"));
    expect(mark == "clsExpand:-" || mark == "clsCollapse:+", "folder mark " + mark);
    // The line starts with the visible mark: "- " for an expanded folder, "+ " for a collapsed
    // one.
    line = (mark == "clsExpand:-" ? "- " : "+ ");
  } else {
    expect(Attr(toggle, "onclick") == "<none>", "leaf has onclick");
    expect(mark == "clsLeaf:.", "leaf mark " + mark);
    expect(Attr(item, "expanded") == "<none>", "leaf has Expanded");
    line = ". ";
  }

  expect(Attr(label, "class") == "clsLabel", "label class " + Attr(label, "class"));
  // Each of the five mouse handlers on the label must call its script function with `this`.
  for (const auto& [event, call] :
       std::vector<std::pair<const char*, const char*>>{{"onmouseover", "MouseOver(this)"},
                                                        {"onclick", "Click(this)"},
                                                        {"onmouseout", "MouseOut(this)"},
                                                        {"onmousedown", "MouseDown(this)"},
                                                        {"onmouseup", "MouseUp(this)"}}) {
    expect(Attr(label, event) == call, std::string(event) + " " + Attr(label, event));
  }
  const std::string title = Attr(label, "title");
  // The label's text, including any link text inside it, must equal its title. The title, quoted,
  // is what the outline shows.
  expect(Text(label) == title, "label text differs from title");
  line += "\"" + title + "\"";
  const auto links = Elements(label);
  if (!links.empty()) {
    // A label's only element child may be one anchor; its decoded href and target are added to the
    // line.
    expect(links.size() == 1 && xmlStrEqual(links[0]->name, BAD_CAST "a"), "label content");
    line += " -> " + Decoded(Attr(links[0], "href")) + " " + Attr(links[0], "target");
  }

  if (folder) {
    const xmlNodePtr sub = parts[2];
    expect(xmlStrEqual(sub->name, BAD_CAST "div"), "children not in a div");
    // The children div repeats the item's expanded attribute. The outline prints the item's value
    // as written, so "TRUE" stays "TRUE".
    expect(Attr(sub, "expanded") == Attr(item, "expanded"), "inner Expanded differs");
    line += " [" + Attr(item, "expanded") + "] " + Attr(sub, "class");
    // The folder's line is written before its children, so the outline lists nodes in document
    // order, each level indented two more spaces.
    out += indent + line + problems + "\n";
    for (xmlNodePtr child : Elements(sub)) Describe(child, indent + "  ", out);
  } else {
    out += indent + line + problems + "\n";
  }
}

// Walks body, then its single main landmark, then its single tree; each of the tree's element
// children is described as a top-level item.
std::string Outline(const std::string& html) {
  const HtmlDoc doc = ParseHtml(html);
  std::string out;
  if (!doc) return "!unparsable";
  // The rows are the tree's, inside the page's one main landmark.
  const auto landmarks = Elements(Find(doc->children, "body"));
  if (landmarks.size() != 1 || Attr(landmarks[0], "role") != "main") return "!no main landmark";
  const auto trees = Elements(landmarks[0]);
  if (trees.size() != 1 || Attr(trees[0], "role") != "tree") return "!no tree";
  for (xmlNodePtr item : Elements(trees[0])) Describe(item, "", out);
  return out;
}

// `name` becomes the test's name suffix; `outline` is what Outline must return for the rendered
// `document`.
struct PageCase {
  const char* name;
  std::string document;
  std::string outline;
};

class PageTest : public testing::TestWithParam<PageCase> {};

// The whole outline is compared as one string, so order, nesting and every recorded problem count.
TEST_P(PageTest, RendersEveryNodeInOrder) {
  EXPECT_EQ(Outline(Render(GetParam().document)), GetParam().outline);
}

// The cases cover these outcomes: a folder with no children renders as a leaf (EmptyRoot,
// "/r/empty"); no folders gives an empty outline; "false" and "TRUE" both render hidden; a Tree
// with children but no Expanded shows "[false] hide"; and Target carries through to the link.
INSTANTIATE_TEST_SUITE_P(
    Documents, PageTest,
    testing::Values(
        PageCase{"RunShaped",
                 Document(Folder("/r") + File("/r/a.txt", "a.txt") +
                          File("/r/a & b <c> \"d\".txt", "a & b <c> \"d\".txt(3b)") +
                          Folder("/r/sub") + File("/r/sub/中文 100%25.txt", "中文 100%.txt(2k)") +
                          End() + Folder("/r/empty") + End() + End()),
                 "- \"/r \" [true] shown\n"
                 "  . \"a.txt \" -> File:///r/a.txt _blank\n"
                 "  . \"a & b <c> \"d\".txt(3b) \" -> File:///r/a & b <c> \"d\".txt _blank\n"
                 "  - \"/r/sub \" [true] shown\n"
                 "    . \"中文 100%.txt(2k) \" -> File:///r/sub/中文 100%.txt _blank\n"
                 "  . \"/r/empty \"\n"},
        PageCase{"EmptyRoot", Document(Folder("/") + End()), ". \"/ \"\n"},
        PageCase{"NoFolders", Document(""), ""},
        PageCase{"ClosedFolders",
                 Document(Folder("/c", "false") + Folder("/c/d", "TRUE") + File("/c/d/f", "f") +
                          End() + End() + "<Tree Text=\"/n\"><Tree Text=\"leaf\"/></Tree>\r\n"),
                 "+ \"/c \" [false] hide\n"
                 "  + \"/c/d \" [TRUE] hide\n"
                 "    . \"f \" -> File:///c/d/f _blank\n"
                 "+ \"/n\" [false] hide\n"
                 "  . \"leaf\"\n"},
        PageCase{"LinkTarget",
                 Document("<Tree URL=\"File:///t\" Target=\"_self\" Text=\"t\"/>\r\n"),
                 ". \"t\" -> File:///t _self\n"}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Gives "<missing>" when no such element exists, so an absent title differs from an empty one.
std::string ElementText(xmlDocPtr doc, const char* name) {
  const xmlNodePtr node = Find(doc->children, name);
  return node ? Text(node) : "<missing>";
}

// The title must be the first root folder's text, with a second root folder ignored. With no
// folders the title is empty, and the html element's lang is zh-CN in both cases.
TEST(PageHead, IsChineseAndNamedForTheRoot) {
  for (const auto& [body, title] : std::vector<std::pair<std::string, std::string>>{
           {Folder("/r <&>") + End() + Folder("/second") + End(), "/r <&> "}, {"", ""}}) {
    const HtmlDoc doc = ParseHtml(Render(Document(body)));
    ASSERT_TRUE(doc);
    EXPECT_EQ(Attr(Find(doc->children, "html"), "lang"), "zh-CN");
    EXPECT_EQ(ElementText(doc.get(), "title"), title);
  }
}

TEST(PageHead, HoldsScriptInCommentStyleAndTitle) {
  const HtmlDoc doc = ParseHtml(Render(Document(Folder("/r") + End())));
  ASSERT_TRUE(doc);
  std::vector<std::string> order;
  // Meta elements are skipped; the remaining head children must come in exactly this order.
  for (xmlNodePtr e : Elements(Find(doc->children, "head"))) {
    if (!xmlStrEqual(e->name, BAD_CAST "meta"))
      order.emplace_back(reinterpret_cast<const char*>(e->name));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"script", "style", "title"}));

  const std::string script = ElementText(doc.get(), "script");
  // rfind from position 0 only matches at the start, so this checks the script begins with "<!--".
  EXPECT_EQ(script.rfind("<!--", 0), 0u);
  EXPECT_EQ(script.substr(script.size() - 5), "//-->");
  // The script's strings escape the slash in "<\/span>", which is why the expected pieces carry a
  // backslash before it.
  for (const char* piece :
       {"var CurrentNode = null;", "var iconLeaf = \"<span class=\\\"clsLeaf\\\">.<\\/span>\";",
        "var iconExpand = \"<span class=\\\"clsExpand\\\">-<\\/span>\";",
        "var iconCollapse = \"<span class=\\\"clsCollapse\\\">+<\\/span>\";",
        "function Expand(obj)", "function MouseOver(obj)", "function MouseOut(obj)",
        "function MouseDown(obj)", "function MouseUp(obj)", "function Click(obj)"}) {
    EXPECT_NE(script.find(piece), std::string::npos) << piece;
  }
}

TEST(PageHead, StyleHoldsTheRulesInOrder) {
  const HtmlDoc doc = ParseHtml(Render(Document("")));
  ASSERT_TRUE(doc);
  std::vector<std::pair<std::string, std::string>> rules;
  const std::string style = ElementText(doc.get(), "style");
  // Splits the style text into rules at each '{' and the '}' after it. The selector is everything
  // since the previous '}', and both parts are trimmed of spaces, CR and LF: "BODY { cursor:
  // default }" gives ("BODY", "cursor: default").
  for (std::size_t pos = 0, open; (open = style.find('{', pos)) != std::string::npos;) {
    const std::size_t close = style.find('}', open);
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \r\n"));
      s.erase(s.find_last_not_of(" \r\n") + 1);
      return s;
    };
    rules.emplace_back(trim(style.substr(pos, open - pos)),
                       trim(style.substr(open + 1, close - open - 1)));
    pos = close + 1;
  }
  // The rules are compared as an ordered list, so ".shown" appearing twice is two separate entries
  // and the order of rules matters.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BODY", "cursor: default; font-size: 9pt; background-color: #F1F1F1"},
      {"span",
       "padding: 2px 3px; position: relative; display: inline; top: -2px; height: 17px; "
       "border: solid 1px #f1f1f1"},
      {"span.clsLabel", ""},
      {"SPAN.clsSpace",
       "font-family: verdana; position: relative; padding: 3px 2px; top: 0px; width: 17px; "
       "margin: 0px; cursor: pointer; cursor: hand; overflow: hidden"},
      {"span.clsSpace span",
       "position: relative; width: 11px; height: 11px; border: solid 1px black; "
       "background-color: #ffffff"},
      {"SPAN.clsCollapse", "line-height: 6px; font-size: 9px; overflow: hidden; padding: 1px"},
      {"SPAN.clsExpand",
       "padding-left: 1px; overflow: hidden; line-height: 3px; font-size: 13px; padding-top: 3px"},
      {"SPAN.clsLeaf",
       "overflow: visible; font-size: 9px; line-height: 3px; padding: 1px 0px 0px 3px"},
      {"SPAN.clsMouseOver", "background-color: #CCCCCC; border: 1px solid #999999"},
      {"SPAN.clsMouseDown", "background-color: #999999; border: 1px solid #999999"},
      {"SPAN.clsCurrentHasFocus", "background-color: #FFFFFF; border: 1px solid #999999"},
      {"SPAN.clsCurrentNoFocus", "background-color: #F1F1F1; border: 1px solid #999999"},
      {"A", "color: black; text-decoration: none"},
      {"span.clsUnavailable", "height: 0px; padding: 0px; top: 0px; border: none; color: #888888"},
      {".hide", "display: none"},
      {".shown", "display: block; margin-left: 15px"},
      {".deeptree IMG",
       "position: relative; cursor: pointer; cursor: hand; top: -2px; margin: 0px; padding: 0px"},
      {".treelabel", "font-family: verdana; font-size: 70.5%; color: white"},
      // Additions for this engine's layout and for large trees.
      {"div.clsItem > span",
       "display: inline-block; box-sizing: border-box; height: auto; top: 0px; vertical-align: "
       "middle; line-height: 13px"},
      {"span.clsSpace > span",
       "display: block; box-sizing: border-box; width: 11px; height: 11px; padding: 0px; top: "
       "0px; line-height: 9px; text-align: center"},
      {"span.clsSpace > span.clsExpand", "line-height: 7px"},
      {"div.clsItem", "white-space: nowrap"},
      {".shown",
       "content-visibility: auto; contain-intrinsic-size: auto 0px auto 19px; width: max-content"},
      {"div.clsItem:focus", "outline: 1px dotted black"},
  };
  EXPECT_EQ(rules, expected);
}

}  // namespace
