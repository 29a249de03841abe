#pragma once
// The lines of the tree document (tree.xml) and the encoders that keep it well formed.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/folder.h"

namespace lister {

/// Appends `text` as the value of a double-quoted XML attribute: "&", "<", ">" and a double
/// quote as entities; tab, line feed and carriage return as "&#9;", "&#10;", "&#13;" (so they
/// survive attribute normalisation); other characters below 0x20, the non-characters U+FFFE
/// and U+FFFF, and every byte that begins no character of the narrow encoding as
/// platform::ReplacementChar() (U+FFFD in UTF-8, "?" in an ANSI code page). All else is kept.
void AppendAttribute(std::string& out, std::string_view text);

/// Appends the link of the file at `path` without its "File://", escaped as an attribute value
/// in the same pass: exactly the bytes of "%", "#", "?", of control characters (below 0x20,
/// 0x7F, U+0080 to U+009F), of U+FFFE and U+FFFF, and of invalid sequences (of the narrow
/// encoding) percent-encoded in upper-case hex, then "&", "<", ">" and a double quote as
/// entities; every other character kept as the path has it.
void AppendUrlAttribute(std::string& out, std::string_view path);

/// The part of a URL attribute that all files of folder `folderPath` share: "File://" and
/// join(folderPath, ""), encoded as AppendUrlAttribute does. Encoding works character by
/// character and a separator always ends one, so stem + encoded name is the encoded whole.
std::string FileUrlStem(std::string_view folderPath);
/// The same, into `out` (its memory used again).
void AssignFileUrlStem(std::string& out, std::string_view folderPath);

/// The three head lines, the declaration naming the encoding the document is written in.
std::string_view DocumentDeclarationLine();
inline constexpr std::string_view kStylesheetLine =
    "<?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>";
inline constexpr std::string_view kDocumentOpenLine = "<TreeView>";
inline constexpr std::string_view kDocumentCloseLine = "</TreeView>";
inline constexpr std::string_view kFolderCloseLine = "</Tree>";

/// The name of an entry's type in the outputs that tell it ("link", "fifo", "socket", "char",
/// "block"); "" for a plain file or folder, which keeps its node as it always was.
std::string_view EntryTypeName(platform::EntryType type);

/// Sets `out` to the opening line of the node of folder `path` (its full path):
/// <Tree Text="PATH " Expanded="true">  with one space after ">"; a link to a folder (`type`)
/// adds Type="link" before the ">". The carried stylesheet reads no Type, so its page is the
/// same.
void FolderOpenLine(std::string& out, std::string_view path,
                    platform::EntryType type = platform::EntryType::Plain);

/// Puts `--du`'s total into a folder's start tag made by FolderOpenLine, as attribute Size (the
/// byte count): the carried stylesheet reads only the attributes it knows.
void AddFolderSize(std::string& startTag, std::uint64_t bytes);

/// Sets `out` to the leaf node of the file `name` with `sizeText` (may be empty) in the folder
/// whose FileUrlStem() is `urlStem`:
/// <Tree target="_blank" URL="File://PATH" Text="NAME SIZE "/>  with a space after it; a link,
/// FIFO, socket or device (`type`) adds its Type="..." before the "/>".
void FileNodeLineUnder(std::string& out, std::string_view urlStem, std::string_view name,
                       std::string_view sizeText,
                       platform::EntryType type = platform::EntryType::Plain);

}  // namespace lister
