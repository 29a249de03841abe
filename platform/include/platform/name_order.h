#pragma once
// Name orders beyond the listing's own, on the same case-blind comparison (see ListingLess).
#include <string_view>

namespace platform {

/// Natural order: as ListingLess, but a run of decimal digits compares as the number it spells,
/// so file1, file2, File3, file10. Names that compare equal so ("a01", "a1"; "B", "b") are
/// ordered by ListingLess, so the order is total and the same on every run.
bool VersionLess(std::string_view a, std::string_view b);

}  // namespace platform
