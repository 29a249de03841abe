#pragma once
// Where the tree document lives. Its lines are written through a TextOutput.
#include <string>

namespace lister {

/// File name of the tree document in the data folder.
inline constexpr const char* kDocumentName = "tree.xml";

/// Where the window's runs put tree.xml: the program's data folder. When that folder cannot be
/// made, the path below the part that failed, so that writing it reports the reason.
std::string TreeDocumentPath();

}  // namespace lister
