// Micro-benchmarks of the platform's hot text rules.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/folder.h"
#include "platform/text.h"

namespace {

// Builds 1000 names. Two in three (i not a multiple of 3) are "report_N.txt" with N = i*7919 %
// 1000, so i=1 gives report_919.txt, i=2 gives report_838.txt and the order is scrambled. Every
// third name (i=0,3,6,…) has non-ASCII characters and a space, and ends in ".docx".
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back(i % 3 ? "report_" + std::to_string(i * 7919 % 1000) + ".txt"
                          : "资料 项目_" + std::to_string(i) + ".docx");
  }
  return names;
}

void BM_DisplayWidth(benchmark::State& state) {
  const auto names = Names();
  for (auto _ : state) {
    std::size_t total = 0;
    // The sum goes through DoNotOptimize so the compiler cannot drop the DisplayWidth calls as
    // unused.
    for (const auto& n : names) total += platform::DisplayWidth(n);
    benchmark::DoNotOptimize(total);
  }
  // Counting every name as one item makes the reported rate per name rather than per pass over all
  // 1000.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_DisplayWidth);

void BM_ListingOrder(benchmark::State& state) {
  std::vector<platform::Entry> entries;
  for (auto& n : Names()) entries.push_back({n, platform::EntryKind::File, false, false});
  for (auto _ : state) {
    // Each pass sorts a fresh copy so every sort starts from the same unsorted order; the copy's
    // cost is inside the timed loop.
    auto copy = entries;
    platform::SortForListing(copy);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
}
BENCHMARK(BM_ListingOrder);

void BM_MatchesMask(benchmark::State& state) {
  const auto names = Names();
  for (auto _ : state) {
    int hits = 0;
    // The mask is upper case while two in three names end in lower-case ".txt", so every pass runs
    // MatchesMask's handling of letter case.
    for (const auto& n : names) hits += platform::MatchesMask("*.TXT", n);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_MatchesMask);

}  // namespace

BENCHMARK_MAIN();
