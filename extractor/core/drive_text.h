#pragma once
// The text of a volume's item in the drive tree.
#include <string>
#include <string_view>

namespace extractor {

/// `label` + "(" + `drive` + ")": "System(C:)", or "(/)" for an empty label. The drive part is
/// the volume's mount point as the system gives it, so it may hold "(", ":" or any other byte;
/// the tree keeps the raw mount point beside the text (FolderChain) and never parses it back.
/// A label longer than kLabelColumns is cut short (platform::ShortDisplayText), so that the
/// mount point stays in view.
std::string DriveText(std::string_view label, std::string_view drive);

inline constexpr std::size_t kLabelColumns = 24;

}  // namespace extractor
