// Speed of the closed-flip count for the largest case, against the
// memoised recursion of the definition, and of a whole 100-case run.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "closed_flip_count.h"
#include "random_cubes.h"
#include "reference_counts.h"
#include "run_binary.h"
#include "scratch_dir.h"

namespace {

using namespace cubecases;

const std::vector<partner_row>& largest_case() {
  static const std::vector<partner_row> rows = [] {
    std::mt19937 engine(1009);
    return testing::random_partner_rows(kMaxCubes, engine);
  }();
  return rows;
}

void BM_FastCount(benchmark::State& state) {
  const std::vector<partner_row>& rows = largest_case();
  const int m = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(count_closed_flip_sets(rows.data(), kMaxCubes, m));
  }
}

void BM_MemoisedRecursion(benchmark::State& state) {
  const std::vector<partner_row>& rows = largest_case();
  const int m = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(reference::memoised_count(rows, m));
}

// The program itself, from start to exit: 100 cases of 1009 cubes with the
// costliest m, each written to disk as a user's run would.
void BM_WholeRun100Cases(benchmark::State& state) {
  std::string input = "100\n";
  for (int i = 0; i < 100; ++i) input += "1009 505\n";
  for (auto _ : state) {
    testing::scratch_dir dir;
    const testing::run_result run = testing::run_cubecases(dir.path(), {{"--seed", "7"}, input, {}});
    if (run.exit_code != 0) state.SkipWithError(run.err.c_str());
  }
}

BENCHMARK(BM_FastCount)->Arg(0)->Arg(1)->Arg(100)->Arg(505)->Arg(1009)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoisedRecursion)
    ->Arg(0)->Arg(1)->Arg(100)->Arg(505)->Arg(1009)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun100Cases)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
