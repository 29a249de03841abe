/*
 * Parses the sizes, time and order options one argument at a time into SizesOptions, reporting a
 * refused argument through `problem` and OptionTake::Bad. Each option's name goes into `given`, so
 * a repeat is refused. An argument that none of these branches match goes on to the walk's
 * choices, which share the same `given` and `problem`.
 */
#include "lister/core/sizes_options.h"

#include <algorithm>

#include "platform/text.h"

namespace lister {
namespace {

using platform::OptionTake;

// These are the only keys --sort accepts; ParseSortKey matches them exactly, so other case and
// prefixes are refused.
constexpr std::pair<std::string_view, SortKey> kSortKeys[] = {
    {"name", SortKey::Name},
    {"version", SortKey::Version},
    {"size", SortKey::Size},
    {"time", SortKey::Time},
};

// Stores the message and returns Bad, so a branch reports its problem in one return.
OptionTake Bad(std::string& problem, std::string text) {
  problem = std::move(text);
  return OptionTake::Bad;
}

// "--name given twice" unless this is the first time.
bool FirstTime(std::string_view name, std::vector<std::string>& given, std::string& problem) {
  if (std::find(given.begin(), given.end(), name) != given.end()) {
    problem = std::string(name) + " given twice";
    return false;
  }
  given.emplace_back(name);
  return true;
}

std::string Quoted(std::string_view value) { return "\"" + platform::DisplayText(value) + "\""; }

}  // namespace

std::optional<SortKey> ParseSortKey(std::string_view value) {
  for (const auto& [name, key] : kSortKeys) {
    if (value == name) return key;
  }
  return std::nullopt;
}

const std::vector<platform::OptionHelp>& SizesOptionHelp() {
  // Built once on first call: these rows first, then the walk's rows appended after them.
  static const std::vector<platform::OptionHelp> help = [] {
    std::vector<platform::OptionHelp> rows{
        {"--du", "", "show each folder's total: the sizes of the files below it, each once"},
        {"--du=disk", "", "the same with the space the files take on disk"},
        {"--time", "", "show each entry's time of last change"},
        {"--sort=KEY", "", "order each folder's entries by name, version, size or time"},
        {"--dirs-first", "", "a folder's subfolders before its files"},
    };
    const auto& walk = platform::WalkChoiceHelp();
    rows.insert(rows.end(), walk.begin(), walk.end());
    return rows;
  }();
  return help;
}

platform::OptionTake TakeSizesOption(const std::vector<std::string_view>& args, std::size_t& i,
                                     SizesOptions& options, std::vector<std::string>& given,
                                     std::string& problem) {
  const std::string_view arg = args[i];
  const std::size_t eq = arg.find('=');
  // Splits at the first '=': "--sort=size" gives name "--sort" and value "size"; with no '=' the
  // value is an empty optional.
  const std::string_view name = arg.substr(0, eq);
  const std::optional<std::string_view> value =
      eq == std::string_view::npos ? std::nullopt : std::optional(arg.substr(eq + 1));
  if (name == "--du") {
    if (!FirstTime(name, given, problem)) return OptionTake::Bad;
    // Only a bare "--du" or "--du=disk" pass; the repeat check runs first, so a second --du is
    // reported as given twice whatever its value.
    if (value && *value != "disk") {
      return Bad(problem, "--du takes no value or \"disk\", not " + Quoted(*value));
    }
    options.totals = value ? TotalKind::Disk : TotalKind::Apparent;
    return OptionTake::Taken;
  }
  if (name == "--sort") {
    if (!FirstTime(name, given, problem)) return OptionTake::Bad;
    std::string_view key;
    if (value) {
      key = *value;
    } else if (i + 1 < args.size()) {
      key = args[++i];
    } else {
      return Bad(problem, "--sort needs KEY (name, version, size or time)");
    }
    const std::optional<SortKey> parsed = ParseSortKey(key);
    if (!parsed)
      return Bad(problem, "--sort needs name, version, size or time, not " + Quoted(key));
    options.order.key = *parsed;
    return OptionTake::Taken;
  }
  for (const auto& [flagName, flag] : {std::pair{"--time", &options.time},
                                       std::pair{"--dirs-first", &options.order.foldersFirst}}) {
    if (name != flagName) continue;
    // For these flags the value is refused before the repeat check, so "--time=x" after "--time"
    // reports the value, not the repeat.
    if (value) return Bad(problem, std::string(name) + " takes no value");
    if (!FirstTime(name, given, problem)) return OptionTake::Bad;
    *flag = true;
    return OptionTake::Taken;
  }
  return platform::TakeWalkChoice(arg, options.walk, given, problem);
}

}  // namespace lister
