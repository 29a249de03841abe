#pragma once
// Recognising a stylesheet whose page body is the carried stylesheet's.
#include <string_view>

namespace lister {

/// True when `stylesheet` differs from the carried one at most in its comments, the text of its
/// style block and white space between tags (an earlier version's copy, or one whose look was
/// edited): its page's body is the carried stylesheet's.
bool HasCarriedBodyTemplates(std::string_view stylesheet);

}  // namespace lister
