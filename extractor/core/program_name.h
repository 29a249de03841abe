#pragma once
#include <string>
#include <string_view>

namespace extractor {

/// The dialog's caption.
inline constexpr const char* kDialogCaption = "Velloran 1.0";

/// The program's name as message boxes show it: the executable's file name without its
/// extension, "Kestrin" for the delivered program.
std::string ProgramName(std::string_view executablePath);

/// The caption of the program's message boxes: ProgramName, but spelt "Kestrin" when it is
/// the delivered program's name in other letter case (the executable is "kestrin" here).
std::string MessageCaption(std::string_view executablePath);

}  // namespace extractor
