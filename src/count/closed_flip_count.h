// The answer of a case: how many flip sets bring a walk back to its start.
#pragma once

#include <cstdint>

#include "cube.h"

namespace cubecases {

// The number, modulo kModulus, of pairs (a, S) where a is a starting label
// 1 to 6 and S a set of at least m cubes, such that a walk that starts at a
// and, taking the cubes 1 to n in order, replaces its label by its partner on
// each cube of S, ends at a again.  Any m <= 0 means no least number; any
// m > n gives 0.
//
// partners[i] is the partner row of cube i + 1.
// Constraints: kMinCubes <= n <= kMaxCubes (otherwise std::invalid_argument);
// each of the n rows pairs the six labels (no label is its own partner, the
// partner of a partner is the label itself).
// Complexity: O(30 m (n - m + 1)) counts updated for 3 <= m <= n, 16 a
// step with AVX-512 (at most 7.5 n^2 / 16 steps, m = n / 2); O(30 n) for
// m <= 2.  Single-threaded; about 30 KB of stack, no allocation.  It runs
// the parts below in sequence on the fastest kernel this processor runs.
// Pure: the result depends on the arguments alone.
int count_closed_flip_sets(const partner_row* partners, int n, int m);

// The same count split into independent parts, for running one large case
// on several threads:
//
//   std::int32_t parts[kClosedFlipMaxParts];
//   const int count = closed_flip_part_count(n, m);
//   for (int part = 0; part < count; ++part)      // any order, any thread
//     parts[part] = count_closed_flip_part(partners, n, m, part);
//   const int answer = combine_closed_flip_parts(n, m, parts);
//
// answer equals count_closed_flip_sets(partners, n, m).  Each part follows
// the walks from one start label; the parts take about the same time.

// The most parts a case splits into.
inline constexpr int kClosedFlipMaxParts = 5;

// The number of parts of a case: 0 when m > n (the answer is 0), otherwise
// kClosedFlipMaxParts.
// Constraints: kMinCubes <= n <= kMaxCubes (otherwise std::invalid_argument).
// Complexity: O(1).
int closed_flip_part_count(int n, int m);

// One part, a value in [0, kModulus).
// Constraints: as count_closed_flip_sets, and 0 <= part <
// closed_flip_part_count(n, m) (otherwise std::invalid_argument).
// Complexity: a fifth of count_closed_flip_sets; about 30 KB of stack, no
// allocation.  Thread-safe; pure.
std::int32_t count_closed_flip_part(const partner_row* partners, int n, int m, int part);

// The answer from the closed_flip_part_count(n, m) values of `parts`, in
// part order (parts may be null when there are none).
// Constraints: kMinCubes <= n <= kMaxCubes (otherwise std::invalid_argument);
// each part as count_closed_flip_part returned it.
// Complexity: O(min(m, n - m)).
int combine_closed_flip_parts(int n, int m, const std::int32_t* parts);

namespace internal {

// The builds of the counting loop.  Every build gives the same counts;
// count_closed_flip_sets uses the fastest one the processor runs.
enum class kernel_path { portable, avx2, avx512 };
inline constexpr kernel_path kKernelPaths[] = {kernel_path::portable, kernel_path::avx2,
                                               kernel_path::avx512};

// "portable", "avx2" or "avx512".
const char* kernel_path_name(kernel_path path);

// Whether this program holds the path and this processor runs it.  The
// portable path is always supported; the others only in x86-64 builds.
bool kernel_path_supported(kernel_path path);

// The path count_closed_flip_sets and count_closed_flip_part use.
kernel_path fastest_kernel_path();

// count_closed_flip_part and count_closed_flip_sets on a given path.
// Constraints: as theirs, and kernel_path_supported(path) (otherwise
// std::invalid_argument).
std::int32_t count_closed_flip_part_on(kernel_path path, const partner_row* partners, int n, int m,
                                       int part);
int count_closed_flip_sets_on(kernel_path path, const partner_row* partners, int n, int m);

// count_closed_flip_part_on, always in blocks of counts: the loop that
// otherwise runs only when more than a few dozen counts are kept a cube, so
// that small cases reach it too.  Constraints as count_closed_flip_part_on.
std::int32_t count_closed_flip_part_in_blocks(kernel_path path, const partner_row* partners, int n,
                                              int m, int part);

// The modular additions the kernels of `path` make: one count to another,
// and kWalkBlock (16) counts to as many others lane by lane with the
// path's vector additions (sum[i] = (x[i] + y[i]) mod kModulus).  For
// tests of sums that no count is known to reach, such as kModulus itself.
// Constraints: x and y in [0, kModulus); kernel_path_supported(path)
// (otherwise std::invalid_argument).
std::int32_t add_mod_on(kernel_path path, std::int32_t x, std::int32_t y);
void add_mod_lanes_on(kernel_path path, const std::int32_t* x, const std::int32_t* y,
                      std::int32_t* sum);

}  // namespace internal
}  // namespace cubecases
