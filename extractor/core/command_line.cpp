#include "extractor/core/command_line.h"

#include <array>

#include "extractor/core/output_error.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace extractor {
namespace {

struct Flag {
  std::string_view name;
  bool ExtractOptions::*member;
};

constexpr std::array<Flag, 4> kFlags = {{
    {"--full-path", &ExtractOptions::fullPath},
    {"--subfolders", &ExtractOptions::subfolders},
    {"--extension", &ExtractOptions::extension},
    {"--hidden", &ExtractOptions::hidden},
}};

constexpr std::array<std::string_view, 4> kValued = {"--extract", "--output",
                                                     "--extract=", "--output="};

bool IsOption(std::string_view arg) {
  if (arg == "--help" || arg == "-h") return true;
  for (const auto& flag : kFlags) {
    if (arg == flag.name) return true;
  }
  for (const auto name : kValued) {
    if (name.back() == '=' ? arg.starts_with(name) : arg == name) return true;
  }
  return false;
}

// Takes the value of "--name VALUE" or "--name=VALUE" at args[i]; false when `arg` is not
// that option. Sets `error` when the value is missing, empty or given twice.
bool TakeValue(std::span<const std::string_view> args, std::size_t& i, std::string_view name,
               std::optional<std::string>& value, std::string& error) {
  const std::string_view arg = args[i];
  std::string_view text;
  if (arg == name) {
    if (i + 1 == args.size()) {
      error = std::string(name) + " needs a value";
      return true;
    }
    text = args[++i];
  } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    text = arg.substr(name.size() + 1);
  } else {
    return false;
  }
  if (value) error = std::string(name) + " given twice";
  if (text.empty()) error = std::string(name) + " needs a value";
  value = std::string(text);
  return true;
}

bool TakeFlag(std::string_view arg, ExtractOptions& options) {
  for (const auto& flag : kFlags) {
    if (arg == flag.name) {
      options.*flag.member = true;
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsCommandLine(std::span<const std::string_view> args) {
  for (const auto arg : args) {
    if (IsOption(arg)) return true;
  }
  return false;
}

std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error) {
  CommandLine line;
  std::optional<std::string> folder, output;
  error.clear();
  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (!TakeValue(args, i, "--extract", folder, error) &&
               !TakeValue(args, i, "--output", output, error) && !TakeFlag(arg, line.options)) {
      error = "unknown argument: " + platform::DisplayText(arg);
    }
  }
  if (error.empty() && !line.help && !folder) error = "--extract FOLDER is missing";
  if (error.empty() && !line.help && !output) error = "--output FILE is missing";
  if (!error.empty()) return std::nullopt;
  line.folder = folder.value_or("");
  line.output = output.value_or("");
  return line;
}

std::string Usage(std::string_view program) {
  const std::string p(program);
  return "Usage: " + p +
         " --extract FOLDER --output FILE [--full-path] [--subfolders] [--extension] [--hidden]\n"
         "       " +
         p +
         " --help\n"
         "\n"
         "Writes the names of the files in FOLDER to FILE, one per line, followed by a summary\n"
         "line with their number: the list the dialog's Extract command writes for FOLDER with\n"
         "the matching boxes checked. Lines end in CR LF.\n"
         "  --full-path   (全路径)   a line holds the file's full path, not its name alone\n"
         "  --subfolders  (子目录)   also list the files of every subfolder, depth first\n"
         "  --extension   (扩展名)   names keep their extensions\n"
         "  --hidden      (隐藏文件) include hidden entries and enter hidden folders\n"
         "FOLDER may end in a separator or not. FILE is created before the listing starts.\n"
         "Exit status: 0 list written, 1 FILE could not be created or written, 2 bad arguments.\n";
}

int RunCommandLine(std::span<const std::string_view> args, std::string_view program,
                   std::ostream& out, std::ostream& err) {
  std::string error;
  const auto line = ParseCommandLine(args, error);
  if (!line) {
    err << program << ": " << error << "\n" << Usage(program);
    return 2;
  }
  if (line->help) {
    out << Usage(program);
    return 0;
  }
  ExtractHooks hooks;
  hooks.unlisted = [&](const std::string& path, int code) {
    err << program << ": cannot list " << platform::DisplayText(path) << ": "
        << platform::SystemMessage(code) << "\n";
  };
  std::int32_t count = 0;
  try {
    Extraction extraction(line->options, count, std::move(hooks));
    extraction.ExtractToFile(FolderChain(platform::Absolute(line->folder)), line->output);
  } catch (const OutputError& e) {
    const std::string file = platform::DisplayText(e.path());
    const std::string reason = platform::SystemMessage(e.error());
    if (e.stage() == OutputError::Stage::Create) {
      err << program << ": cannot create " << file << ": " << reason << "\n";
    } else {
      err << program << ": cannot write " << file << " (the list is incomplete): " << reason
          << "\n";
    }
    return 1;
  } catch (const platform::SystemError& e) {
    err << program << ": " << platform::DisplayText(e.path()) << ": "
        << platform::SystemMessage(e.error()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace extractor
