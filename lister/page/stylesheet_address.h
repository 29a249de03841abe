#pragma once
// Which stylesheet a tree document may name: only a file in the document's own folder.
#include <optional>
#include <string>

namespace lister {

/// The folder part of an absolute path: "/" for a file in the root.
std::string FolderOf(const std::string& path);

/// The path of the stylesheet `href` names, when it is a file in `folder` itself (by a name, a
/// "./" name, an absolute path or a file URL of the folder); nullopt for anything else, so a
/// document can neither fetch a stylesheet from the network nor apply one from another folder.
std::optional<std::string> StylesheetPath(const std::string& href, const std::string& folder);

}  // namespace lister
