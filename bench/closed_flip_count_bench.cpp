// Speed of the closed-flip count for the largest case (n = 1009), on every
// build of its counting loop this processor runs, against the count as it
// was before the per-start-label loops (baseline_count below), in one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "closed_flip_count.h"
#include "random_cubes.h"

namespace {

using namespace cubecases;

const std::vector<partner_row>& largest_case() {
  static const std::vector<partner_row> rows = [] {
    std::mt19937 engine(1009);
    return testing::random_partner_rows(kMaxCubes, engine);
  }();
  return rows;
}

// The previous count, kept here only to be measured against: one pass over
// the cubes with two layers [current][flips][start] of 145 KB each, counts
// below m dropped and above m merged, built for plain x86-64 and for AVX2.
namespace baseline {

inline std::int32_t add_mod(std::int32_t x, std::int32_t y) {
  const std::int32_t sum = x + y;
  return sum >= kModulus ? sum - kModulus : sum;
}

constexpr int kLayerSize = kFaceCount * (kMaxCubes + 1) * kFaceCount;

#if defined(__x86_64__) && defined(__gnu_linux__)
__attribute__((target_clones("avx2", "default")))
#endif
int count_with_least_flips(const partner_row* partners, int n, int least_flips) {
  std::array<std::int32_t, kLayerSize> layer_a{};
  std::array<std::int32_t, kLayerSize> layer_b{};
  const int cap = least_flips;
  const int row_size = (cap + 1) * kFaceCount;
  std::int32_t* current = layer_a.data();
  std::int32_t* next = layer_b.data();
  for (int start = 0; start < kFaceCount; ++start) current[start * row_size + start] = 1;

  for (int cube = 1; cube <= n; ++cube) {
    const partner_row& partner = partners[cube - 1];
    const int low = std::max(0, cap - (n - cube));
    const int high = std::min(cube, cap);
    const int step_begin = std::max(low, 1) * kFaceCount;
    const int step_end = (std::min(high, cap - 1) + 1) * kFaceCount;
    const int top = cap * kFaceCount;
    for (int here = 0; here < kFaceCount; ++here) {
      const std::int32_t* __restrict kept = current + here * row_size;
      const std::int32_t* __restrict flipped = current + (partner[here + 1] - 1) * row_size;
      std::int32_t* __restrict out = next + here * row_size;
      if (low == 0 && cap > 0) {
        for (int j = 0; j < kFaceCount; ++j) out[j] = kept[j];
      }
      for (int j = step_begin; j < step_end; ++j) {
        out[j] = add_mod(kept[j], flipped[j - kFaceCount]);
      }
      if (high == cap) {
        for (int j = top; j < top + kFaceCount; ++j) {
          const std::int32_t staying = add_mod(kept[j], flipped[j]);
          out[j] = cap > 0 ? add_mod(staying, flipped[j - kFaceCount]) : staying;
        }
      }
    }
    std::swap(current, next);
  }

  std::int32_t total = 0;
  for (int start = 0; start < kFaceCount; ++start) {
    total = add_mod(total, current[start * row_size + cap * kFaceCount + start]);
  }
  return total;
}

int baseline_count(const partner_row* partners, int n, int m) {
  if (m > n) return 0;
  return count_with_least_flips(partners, n, std::max(m, 0));
}

}  // namespace baseline

void BM_BaselineCount(benchmark::State& state) {
  const std::vector<partner_row>& rows = largest_case();
  const int m = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(baseline::baseline_count(rows.data(), kMaxCubes, m));
  }
}

// The count on one path, single-threaded.
void BM_Count(benchmark::State& state, internal::kernel_path path) {
  if (!internal::kernel_path_supported(path)) {
    state.SkipWithError("this processor does not run this path");
    return;
  }
  const std::vector<partner_row>& rows = largest_case();
  const int m = static_cast<int>(state.range(0));
  const int expected = baseline::baseline_count(rows.data(), kMaxCubes, m);
  if (internal::count_closed_flip_sets_on(path, rows.data(), kMaxCubes, m) != expected) {
    state.SkipWithError("the count differs from the baseline");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(internal::count_closed_flip_sets_on(path, rows.data(), kMaxCubes, m));
  }
}

// One part of the count (the walks from one start label), on the fastest
// path: what a thread of a pool spends on it.
void BM_OnePart(benchmark::State& state) {
  const std::vector<partner_row>& rows = largest_case();
  const int m = static_cast<int>(state.range(0));
  const int part = static_cast<int>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(count_closed_flip_part(rows.data(), kMaxCubes, m, part));
  }
}

// The parts of one count on threads of their own, wall time, thread start
// and join included (a pool that keeps its threads spends less).
void BM_PartsOnThreads(benchmark::State& state) {
  const std::vector<partner_row>& rows = largest_case();
  const int m = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::int32_t parts[kClosedFlipMaxParts] = {};
    std::vector<std::thread> threads;
    for (int part = 0; part < closed_flip_part_count(kMaxCubes, m); ++part) {
      threads.emplace_back([&rows, &parts, m, part] {
        parts[part] = count_closed_flip_part(rows.data(), kMaxCubes, m, part);
      });
    }
    for (std::thread& thread : threads) thread.join();
    benchmark::DoNotOptimize(combine_closed_flip_parts(kMaxCubes, m, parts));
  }
}

void register_benchmarks() {
  // The worst case first, then the ends, where few counts are kept a cube,
  // and the widths where the loops change (16 and 48 counts kept).
  const int least_flips[] = {505, 0, 1, 2, 3, 5, 10, 16, 48, 100, 900, 961, 1000, 1008, 1009};
  auto* baseline_bench = benchmark::RegisterBenchmark("BM_BaselineCount", BM_BaselineCount);
  for (int m : least_flips) baseline_bench->Arg(m);
  baseline_bench->Unit(benchmark::kMicrosecond);
  for (internal::kernel_path path : internal::kKernelPaths) {
    const std::string name = std::string("BM_Count/") + internal::kernel_path_name(path);
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), BM_Count, path);
    for (int m : least_flips) bench->Arg(m);
    bench->Unit(benchmark::kMicrosecond);
  }
  auto* part_bench = benchmark::RegisterBenchmark("BM_OnePart", BM_OnePart);
  for (int part = 0; part < kClosedFlipMaxParts; ++part) part_bench->Args({505, part});
  part_bench->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PartsOnThreads", BM_PartsOnThreads)
      ->Arg(505)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
