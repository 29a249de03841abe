#pragma once
// Where the tree document lives. Its lines are written through a TextOutput.
#include <string>

namespace lister {

/// File name of the tree document in the data folder.
inline constexpr const char* kDocumentName = "tree.xml";

/// Where the window's runs put tree.xml: in the program's data folder `dataFolder`.
std::string TreeDocumentPath(const std::string& dataFolder);

}  // namespace lister
