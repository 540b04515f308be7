// Whole generating runs of the built program, from start to exit, each into
// a fresh directory as a user's run would write them: the disk flushes, the
// counts on every thread and the publishing together.
//
//   ./build/bench/cubecases_whole_run_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// Arguments: the number of cases, whether m is drawn uniformly from 0 to
// n (1) or is 0 (0), and the number of threads (0: the default, one per
// processor).

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "launcher.h"
#include "scratch_dir.h"

namespace {

using namespace cubecases;

std::string parameters(int cases, bool uniform_m) {
  std::mt19937 engine(20261220);
  std::uniform_int_distribution<int> m_of(0, 1009);
  std::string input = std::to_string(cases) + "\n";
  for (int i = 0; i < cases; ++i) {
    input += "1009 " + std::to_string(uniform_m ? m_of(engine) : 0) + "\n";
  }
  return input;
}

void BM_WholeRun(benchmark::State& state) {
  const int cases = static_cast<int>(state.range(0));
  const std::string input = parameters(cases, state.range(1) != 0);
  std::vector<std::string> args = {"--seed", "7"};
  if (state.range(2) > 0) args.insert(args.end(), {"-j", std::to_string(state.range(2))});
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::scratch_dir dir;
      state.ResumeTiming();
      const testing::run_result run = testing::run_cubecases(dir.path(), {args, input});
      state.PauseTiming();
      if (run.exit_code != 0) state.SkipWithError(run.err.c_str());
    }  // removing the directory is not part of the run
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * cases);
}

BENCHMARK(BM_WholeRun)
    ->ArgNames({"cases", "uniform_m", "jobs"})
    ->Args({200, 0, 1})
    ->Args({200, 0, 0})
    ->Args({100, 1, 1})
    ->Args({100, 1, 0})
    ->Args({1000, 1, 1})
    ->Args({1000, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// One case at the costliest m, whose count is split over the threads when
// there are more threads than cases.  Argument: the number of threads.
void BM_SingleWorstCase(benchmark::State& state) {
  const std::vector<std::string> args = {"--seed", "1", "-j", std::to_string(state.range(0))};
  testing::scratch_dir dir;  // each run replaces the set of the one before
  for (auto _ : state) {
    const testing::run_result run = testing::run_cubecases(dir.path(), {args, "1\n1009 505\n"});
    if (run.exit_code != 0) state.SkipWithError(run.err.c_str());
  }
}

BENCHMARK(BM_SingleWorstCase)
    ->ArgNames({"jobs"})
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
