// Micro-benchmarks of the tree lister's per-line work: prefixes, the document's encoders, the
// width of a path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lister/core/prefix.h"
#include "lister/core/tree_document.h"
#include "platform/text.h"

namespace {

// A folder about fifteen levels down, as the generated trees have them, mixing ASCII and
// Chinese names.
std::string DeepPath() {
  std::string path = "/tmp/bench-tree-200000";
  for (int i = 0; i < 15; ++i) path += i % 3 ? "/data_report_" + std::to_string(i) : "/资料 项目";
  return path;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back(i % 3 ? "report_" + std::to_string(i) + ".txt"
                          : "文件_图片 " + std::to_string(i));
  }
  names.push_back("odd&<name>\"quoted\"%#?.txt");
  names.push_back("a\nline\tfeed\x07\xFF.bin");
  return names;
}

// Per folder the walk draws the columns of its path once...
void BM_FolderColumns(benchmark::State& state) {
  const std::string path = DeepPath();
  const lister::Glyphs shown = lister::ShownGlyphs({});
  std::string columns;
  for (auto _ : state) {
    columns.clear();
    lister::AppendColumns(columns, path, shown);
    benchmark::DoNotOptimize(columns.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(path.size()));
}
BENCHMARK(BM_FolderColumns);

// ...and per line copies them and adds the prefix's end.
void BM_LinePrefix(benchmark::State& state) {
  const std::string path = DeepPath();
  const lister::Glyphs shown = lister::ShownGlyphs({});
  std::string columns;
  lister::AppendColumns(columns, path, shown);
  const std::size_t lastNameWidth = lister::LastNameWidth(path);
  const auto mode = state.range(0) ? lister::PrefixMode::Branch : lister::PrefixMode::Bare;
  std::string line;
  for (auto _ : state) {
    line = columns;
    lister::AppendPrefixEnd(line, lastNameWidth, mode, shown);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinePrefix)->Arg(0)->Arg(1);

void BM_DisplayWidthOfPath(benchmark::State& state) {
  const std::string path = DeepPath();
  for (auto _ : state) benchmark::DoNotOptimize(platform::DisplayWidth(path));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(path.size()));
}
BENCHMARK(BM_DisplayWidthOfPath);

void BM_AppendAttribute(benchmark::State& state) {
  const auto names = Names();
  std::string out;
  for (auto _ : state) {
    for (const auto& n : names) {
      out.clear();
      lister::AppendAttribute(out, n);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_AppendAttribute);

void BM_AppendUrlAttribute(benchmark::State& state) {
  const std::string path = DeepPath() + "/report_17.txt";
  std::string out;
  for (auto _ : state) {
    out.clear();
    lister::AppendUrlAttribute(out, path);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(path.size()));
}
BENCHMARK(BM_AppendUrlAttribute);

// The whole file node as the walk makes it: the folder's link stem once, then one line per file.
void BM_FileNodeLines(benchmark::State& state) {
  const auto names = Names();
  const std::string stem = lister::FileUrlStem(DeepPath());
  std::string line;
  for (auto _ : state) {
    for (const auto& n : names) lister::FileNodeLineUnder(line, stem, n, "(12k)");
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_FileNodeLines);

void BM_DisplayText(benchmark::State& state) {
  const auto names = Names();
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& n : names) {
      total += platform::IsDisplayable(n) ? n.size() : platform::DisplayText(n).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_DisplayText);

}  // namespace

BENCHMARK_MAIN();
