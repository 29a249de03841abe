/*
 * Reads a snapshot file as a stream of listing events: a JSON array whose first item is the root
 * folder's object, with each folder nesting its entries under "contents", and whose last item is a
 * report object. Next is a state machine that scans just far enough for one event (BeginFolder,
 * Entry, EndFolder or Finished) and returns it in the reused event_. levels_ holds one Level per
 * open folder plus the root's own, each with the last name read there, so order checks and
 * FolderPath work without keeping the tree. Scanner faults and failed checks both end in a
 * SnapshotError naming the file.
 */
#include "lister/core/snapshot_reader.h"

#include <cerrno>
#include <cstring>

#include "lister/core/iso_time.h"
#include "lister/core/json_scanner.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

// These limits are passed to the scanner for keys and short values, and for an entry's "error"
// text, which is read only to be dropped.
constexpr std::size_t kLongestKey = 64;
constexpr std::size_t kLongestError = 4096;

// Standard base64 with padding; nothing for anything else.
std::optional<std::string> DecodeBase64(std::string_view text) {
  // Every group is four characters, so a length not divisible by four is refused before any
  // decoding.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '+') {
      v = 62;
    } else if (c == '/') {
      v = 63;
    } else if (c == '=' && i + 2 >= text.size()) {
      ++padding;
      v = 0;
    } else {
      return std::nullopt;
    }
    if (padding > 0 && c != '=') return std::nullopt;
    // Four 6-bit values fill 24 bits, written out as three bytes; padding contributes zero bits.
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // Each '=' drops one trailing byte: "ab==" fills three bytes, which are cut to one.
  out.resize(out.size() - padding);
  return out;
}

}  // namespace

SnapshotReader::SnapshotReader(std::string path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "rb");
  if (!file_) Fail(std::string("cannot be read: ") + std::strerror(errno));
  in_ = std::make_unique<JsonScanner>(file_);
}

SnapshotReader::~SnapshotReader() {
  if (file_) std::fclose(file_);
}

void SnapshotReader::Fail(const std::string& what) const {
  throw SnapshotError(platform::DisplayText(path_) + ": " + what);
}

// Joins the last name of every level but the newest: with levels whose last names are "R", then
// "a", then the current one, the path is Join("R", "a").
std::string SnapshotReader::FolderPath() const {
  std::string path;
  for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
    path = i == 0 ? levels_[0].last : platform::Join(path, levels_[i].last);
  }
  return path;
}

const SnapshotEvent& SnapshotReader::Next() {
  try {
    switch (state_) {
      case State::Start:
        in_->Expect('[', "'[' (a snapshot is a JSON array)");
        in_->Expect('{', "the root folder's object");
        levels_.emplace_back();  // the root's own level, holding its name
        ReadHead(true);
        break;
      case State::InContents:
        // An empty contents array closes its folder at once, with no Entry events.
        if (in_->Peek() == ']') {
          in_->Expect(']', "']'");
          CloseLevel();
        } else {
          Item();
        }
        break;
      case State::AfterItem:
        if (in_->Peek() == ',') {
          in_->Expect(',', "','");
          Item();
        } else {
          in_->Expect(']', "',' or ']'");
          CloseLevel();
        }
        break;
      case State::AfterRoot: Report(); break;
      case State::Done: event_.kind = SnapshotEvent::Kind::Finished; break;
    }
  } catch (const JsonFault& fault) {
    // A scanner fault becomes a SnapshotError carrying the byte offset where it was found.
    Fail("not a snapshot: " + fault.what + " at byte " + std::to_string(fault.offset));
  }
  return event_;
}

void SnapshotReader::ReadAll(ListingEvents& events) {
  for (;;) {
    const SnapshotEvent& e = Next();
    switch (e.kind) {
      case SnapshotEvent::Kind::BeginFolder: events.BeginFolder(e.entry); break;
      case SnapshotEvent::Kind::Entry: events.Entry(e.entry); break;
      case SnapshotEvent::Kind::EndFolder: events.EndFolder(); break;
      case SnapshotEvent::Kind::Finished: return;
    }
  }
}

void SnapshotReader::Item() {
  in_->Expect('{', "an entry's object");
  ReadHead(false);
}

// The keys of an entry's object up to its "contents" (a folder) or its end (any other entry).
void SnapshotReader::ReadHead(bool root) {
  ListedEntry& e = event_.entry;
  // event_.entry is reused across calls, so each head starts from a fresh entry.
  e = ListedEntry{};
  std::optional<std::string> typeName;
  bool named = false, nameBytes = false, contents = false;
  std::uint64_t version = 1;
  const std::size_t longest = root ? kLongestRoot : kLongestName;
  if (in_->Peek() != '}') {
    for (;;) {
      const std::string key = in_->String(kLongestKey);
      in_->Expect(':', "':'");
      if (key == "type") {
        typeName = in_->String(kLongestKey);
      } else if (key == "name") {
        // The UTF-8 text may run to three times the byte limit, and the base64 text to four thirds
        // of it plus a group, since the limit is checked on the decoded name in CheckName.
        const std::string& text = in_->String(longest * 3);
        // name_bytes takes precedence in either order: a later "name" is ignored, and an earlier
        // one is overwritten.
        if (!nameBytes) name_ = platform::FromUtf8(text);
        named = true;
      } else if (key == "name_bytes") {
        const auto bytes = DecodeBase64(in_->String(longest * 4 / 3 + 4));
        if (!bytes) in_->Fail("\"name_bytes\" is not base64");
        name_ = *bytes;
        named = nameBytes = true;
      } else if (key == "size") {
        e.size = in_->Unsigned();
      } else if (key == "modified") {
        e.modified = ParseIsoTime(in_->String(kLongestKey));
        if (!e.modified) in_->Fail("\"modified\" is not a time such as \"2026-12-17T12:32:25Z\"");
      } else if (key == "error") {
        in_->String(kLongestError);
        e.unread = true;
      } else if (root && key == "snapshot_version") {
        version = in_->Unsigned();
      } else if (key == "change" || key == "old_size" || key == "old_modified") {
        // Keys of a comparison's report cause the whole file to be refused, not skipped.
        Fail("is a comparison's report, not a snapshot");
      } else if (key == "contents") {
        in_->Expect('[', "'[' after \"contents\"");
        contents = true;
        // Stops at "contents" with the scanner inside the array, so its items are read by later
        // calls to Next and the keys after it by ReadTail.
        break;
      } else {
        in_->SkipValue();  // what a later version may add
      }
      if (in_->Peek() != ',') break;
      in_->Expect(',', "','");
    }
  }
  // Checked for every head, but only the root can raise the version above 1.
  if (version > kVersion) {
    Fail("written by a newer version (snapshot version " + std::to_string(version) +
         "; this one reads versions up to " + std::to_string(kVersion) + ")");
  }
  if (!contents) in_->Expect('}', "',' or '}'");
  if (!typeName) in_->Fail("an entry without a \"type\"");
  if (root && *typeName != "directory") in_->Fail("the first item is not a folder");
  if (!named) in_->Fail("an entry without a \"name\"");
  const auto type = EntryTypeNamed(*typeName);
  if (!type) in_->Fail("an entry of unknown type \"" + platform::DisplayText(*typeName) + "\"");
  if (*type == EntryType::Directory && !contents) in_->Fail("a directory without \"contents\"");
  // Directories must have contents; links may have them or not; other types may not.
  if (contents && *type != EntryType::Directory && *type != EntryType::Link) {
    in_->Fail("a " + std::string(EntryTypeName(*type)) + " with \"contents\"");
  }
  e.type = *type;
  e.folder = contents;
  CheckName(root);
  if (!root) CheckOrder();
  levels_.back().last = name_;
  levels_.back().lastFolder = contents;
  levels_.back().any = true;
  e.name = levels_.back().last;
  if (contents) {
    if (levels_.size() > kMostLevels) {
      in_->Fail("folders nested deeper than " + std::to_string(kMostLevels) + " levels");
    }
    levels_.emplace_back();  // may move the names: the view is taken again
    e.name = levels_[levels_.size() - 2].last;
    state_ = State::InContents;
    event_.kind = SnapshotEvent::Kind::BeginFolder;
  } else {
    state_ = State::AfterItem;
    event_.kind = SnapshotEvent::Kind::Entry;
  }
}

void SnapshotReader::CheckName(bool root) {
  const auto shown = [&] { return "\"" + platform::DisplayText(name_) + "\""; };
  if (name_.find('\0') != std::string::npos) in_->Fail("a name holding a NUL");
  if (name_.empty()) in_->Fail("an empty name");
  if (name_.size() > (root ? kLongestRoot : kLongestName)) in_->Fail("a name too long");
  // The root's name is checked only for NUL, emptiness and length, so it may hold separators.
  if (root) return;
  if (name_ == "." || name_ == "..") in_->Fail("an entry named " + shown());
  if (name_.find('/') != std::string::npos ||
      name_.find(platform::kSeparator) != std::string::npos) {
    in_->Fail("a name holding a separator: " + shown());
  }
}

// A folder lists its files and then its subfolders, each in listing order: the comparison walks
// both sides in step, and a snapshot in another order would give a wrong report.
void SnapshotReader::CheckOrder() {
  // Between a file and a folder, `after` is true only when the new entry is the folder: a last
  // file "b" then a folder "a" passes, while a last folder "x" then a file "y" fails. Between two
  // entries of the same kind, ListingLess decides.
  const Level& level = levels_.back();
  const bool folder = event_.entry.folder;
  // The first entry of a level has nothing to follow.
  if (!level.any) return;
  const bool after = level.lastFolder != folder ? folder : platform::ListingLess(level.last, name_);
  if (after) return;
  Fail("not in the order of a listing: in folder \"" + platform::DisplayText(FolderPath()) +
       "\", \"" + platform::DisplayText(name_) + "\" comes after \"" +
       platform::DisplayText(level.last) + "\" (an older version's snapshot, or edited)");
}

void SnapshotReader::CloseLevel() {
  // Pops the finished contents' level, leaving the folder's own. When only the root's level
  // remains, the root is closed, and clearing it leaves levels_ empty for the report.
  levels_.pop_back();
  ReadTail();
  event_.kind = SnapshotEvent::Kind::EndFolder;
  state_ = levels_.size() == 1 ? State::AfterRoot : State::AfterItem;
  if (levels_.size() == 1) levels_.clear();
}

// What follows a folder's "contents" in its object: nothing that names or types it.
void SnapshotReader::ReadTail() {
  // Keys after contents are skipped, but naming or typing the folder there is refused, since its
  // BeginFolder event has already gone out.
  while (in_->Peek() == ',') {
    in_->Expect(',', "','");
    const std::string key = in_->String(kLongestKey);
    if (key == "name" || key == "name_bytes" || key == "type") {
      in_->Fail("\"" + key + "\" after \"contents\"");
    }
    in_->Expect(':', "':'");
    in_->SkipValue();
  }
  in_->Expect('}', "',' or '}'");
}

// The report that closes the array, and nothing after it.
void SnapshotReader::Report() {
  in_->Expect(',', "',' and the report after the root folder");
  in_->Expect('{', "the report's object");
  bool report = false;
  if (in_->Peek() != '}') {
    for (;;) {
      const std::string key = in_->String(kLongestKey);
      in_->Expect(':', "':'");
      if (key == "type") {
        // Only a "type" of "report" marks the object, and a later "type" key overrides an earlier
        // one.
        report = in_->String(kLongestKey) == "report";
      } else {
        in_->SkipValue();
      }
      if (in_->Peek() != ',') break;
      in_->Expect(',', "','");
    }
  }
  in_->Expect('}', "',' or '}'");
  if (!report) in_->Fail("the item after the root folder is not the report");
  in_->Expect(']', "']' after the report");
  in_->ExpectEnd();
  state_ = State::Done;
  event_.kind = SnapshotEvent::Kind::Finished;
}

}  // namespace lister
