#pragma once
// Tree documents in the form a run writes them, for the stylesheet, transform and preview
// tests: one line per node, CR LF line ends, attribute values escaped.
#include <string>
#include <string_view>

namespace web_fixture {

/// The document head naming the stylesheet `href`: declaration, instruction, "<TreeView>".
std::string Head(std::string_view href = "tree.xsl");
/// A folder's opening line for full path `path`, "Expanded" as given.
std::string Folder(std::string_view path, std::string_view expanded = "true");
/// A folder's closing line.
std::string End();
/// A file's line: `path` is the file's full path, `text` its name and size text.
std::string File(std::string_view path, std::string_view text);
/// The closing "</TreeView>" line.
std::string Tail();
/// A whole document: head, `body`, tail.
std::string Document(std::string_view body, std::string_view href = "tree.xsl");

}  // namespace web_fixture
