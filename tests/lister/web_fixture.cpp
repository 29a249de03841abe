/*
 * Builds tree-document text for the tests: Document wraps a body made of Folder, File and End
 * pieces in Head and Tail, and each piece is one CR LF line whose path and text go through the
 * library's attribute escaping.
 */
#include "tests/lister/web_fixture.h"

#include "lister/core/tree_document.h"

namespace web_fixture {
namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  lister::AppendAttribute(out, text);
  return out;
}

}  // namespace

std::string Head(std::string_view href) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet type=\"text/xsl\" "
         "href=\"" +
         std::string(href) + "\"?>\r\n<TreeView>\r\n";
}

std::string Folder(std::string_view path, std::string_view expanded) {
  // The Text value ends in a space before its closing quote, so tests that read a label's text
  // back see the path followed by one space.
  return "<Tree Text=\"" + Escaped(path) + " \" Expanded=\"" + std::string(expanded) + "\"> \r\n";
}

std::string End() { return "</Tree>\r\n"; }

std::string File(std::string_view path, std::string_view text) {
  return "<Tree target=\"_blank\" URL=\"File://" + Escaped(path) + "\" Text=\"" + Escaped(text) +
         " \"/> \r\n";
}

std::string Tail() { return "</TreeView>\r\n"; }

std::string Document(std::string_view body, std::string_view href) {
  return Head(href) + std::string(body) + Tail();
}

}  // namespace web_fixture
