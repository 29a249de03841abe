#pragma once
// Item texts of the drive tree and the folder paths they stand for.
//
// A drive item reads label + "(" + drive + ")". Where the drive is a letter and a colon
// ("System(C:)"), a folder's path can be rebuilt from the item texts alone; the two rules
// below do that, the one the tree uses when it lists an item's subfolders and the one the
// Extract command uses. Where the drive is a mount point, which may hold "(", ":" or any other
// byte, the texts are not enough: FolderChain keeps the raw mount point and names instead.
#include <span>
#include <string>
#include <string_view>

namespace extractor {

/// The text of a drive item: `label` + "(" + `drive` + ")"; "(C:)" for an empty label.
std::string DriveText(std::string_view label, std::string_view drive);

/// The item texts, from the drive item's down to the item's own, each followed by a backslash:
/// {"System(C:)", "Windows"} gives "System(C:)\Windows\".
std::string JoinItemTexts(std::span<const std::string> texts);

/// The tree's rule: in the joined texts, the two bytes before and at the first ":" (the drive
/// letter and colon) followed by everything after the ":" and the ")" after it.
/// {"System(C:)", "Windows", "system"} gives "C:\Windows\system\". Texts without a ":" past
/// their first byte come back joined, unchanged.
std::string TreeFolderPath(std::span<const std::string> texts);

/// The Extract command's rule: the drive item's text (up to the first backslash) is replaced
/// by the two bytes after its last "(". {"System(C:)", "Windows"} gives "C:\Windows\".
std::string ExtractFolderPath(std::span<const std::string> texts);

}  // namespace extractor
