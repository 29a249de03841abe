// Micro-benchmarks of Kestrin's hot functions: the name rules, the check that a line can be
// written as it is, the list writer, and a whole walk through subfolders.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extractor/core/extraction.h"
#include "extractor/core/name_list.h"
#include "extractor/core/name_rules.h"
#include "platform/text.h"

namespace {

constexpr char kSep = '/';

// Paths as a walk of a mixed tree meets them: a few levels of ASCII and Chinese folder names.
std::vector<std::string> Paths() {
  const char* const folders[] = {"/home/user", "src", "资料", "build v1.2", "项目 备份", "img"};
  const char* const files[] = {"report_{}.txt", "图片_{}.jpg", "notes", "a.tar.gz", ".profile"};
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    std::string path = folders[0];
    for (int level = 1; level <= 1 + i % 5; ++level) path += kSep + std::string(folders[level]);
    std::string name = files[i % 5];
    if (const auto at = name.find("{}"); at != std::string::npos) {
      name.replace(at, 2, std::to_string(i));
    }
    paths.push_back(path + kSep + name);
  }
  return paths;
}

void BM_NameOf(benchmark::State& state) {
  const auto paths = Paths();
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& p : paths) total += extractor::NameOf(p, kSep).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}
BENCHMARK(BM_NameOf);

void BM_RemoveExtension(benchmark::State& state) {
  const auto paths = Paths();
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& p : paths) total += extractor::RemoveExtension(p, kSep).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}
BENCHMARK(BM_RemoveExtension);

// What each line used to cost: the whole full path checked before it is written.
void BM_DisplayableWholePath(benchmark::State& state) {
  const auto paths = Paths();
  for (auto _ : state) {
    int shown = 0;
    for (const auto& p : paths) shown += platform::IsDisplayable(p);
    benchmark::DoNotOptimize(shown);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}
BENCHMARK(BM_DisplayableWholePath);

// What it costs now: the folder part is checked once per folder, each line checks its name.
void BM_DisplayableNameOnly(benchmark::State& state) {
  const auto paths = Paths();
  for (auto _ : state) {
    int shown = 0;
    for (const auto& p : paths) shown += platform::IsDisplayable(extractor::NameOf(p, kSep));
    benchmark::DoNotOptimize(shown);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}
BENCHMARK(BM_DisplayableNameOnly);

// Where the lists go: a null device of the benchmark's own (root may make one), never the
// system's, so a writer that replaced its target could not harm the machine; else a file.
const std::string& ListSink() {
  static const std::string sink = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrin-sink-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    const std::string null = tmpl + "/null";
    if (mknod(null.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) return null;
    return tmpl + "/list.txt";
  }();
  return sink;
}

// The list writer into a null device: lines whose text is checked there (0) or known good (1).
void BM_NameListWriteLine(benchmark::State& state) {
  const auto paths = Paths();
  const bool known = state.range(0) != 0;
  extractor::NameList list(ListSink());
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& p : paths) list.WriteLine(p, known);
  }
  for (const auto& p : paths) bytes += p.size() + 2;
  list.Close();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_NameListWriteLine)->Arg(0)->Arg(1);

// A tree of 400 folders four levels deep with 25 files each, made on first use.
std::string benchTree;

const std::string& BenchTree() {
  if (!benchTree.empty()) return benchTree;
  std::string tmpl = (std::filesystem::temp_directory_path() / "kestrin-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  for (int a = 0; a < 5; ++a) {
    for (int b = 0; b < 80; ++b) {
      const std::string folder = tmpl + "/资料_" + std::to_string(a) + "/src/" +
                                 std::to_string(b / 10) + "/img_" + std::to_string(b);
      std::filesystem::create_directories(folder);
      for (int f = 0; f < 25; ++f) std::ofstream(folder + "/report_" + std::to_string(f) + ".txt");
    }
  }
  benchTree = tmpl;
  return benchTree;
}

// The whole extraction with full paths and subfolders.
void BM_ExtractTree(benchmark::State& state) {
  const std::string& root = BenchTree();
  std::int32_t count = 0;
  for (auto _ : state) {
    extractor::Extraction({true, true, true, true}, count)
        .ExtractToFile(extractor::FolderChain(root), ListSink());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ExtractTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!benchTree.empty()) std::filesystem::remove_all(benchTree);
  return 0;
}
