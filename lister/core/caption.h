#pragma once
#include <string>

namespace lister {

/// The program's name as message boxes show it.
inline constexpr const char* kProgramName = "Ramivue";

/// The main window's caption: the title, the maker's home page and the maker's name.
std::string WindowCaption();

}  // namespace lister
