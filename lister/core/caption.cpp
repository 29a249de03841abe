/*
 * Builds the window caption from a fixed title and the home page setting.
 */
#include "lister/core/caption.h"

#include "lister/core/build_settings.h"

namespace lister {

std::string WindowCaption() { return std::string("Dirlumen ") + kHomePageUrl + " Quorva"; }

}  // namespace lister
