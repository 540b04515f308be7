// The counting loop of closed_flip_count: the walks from one start label,
// by current label and flip count, over all the cubes.
//
// Three builds of one loop: portable C++ (closed_flip_count_portable.cpp),
// AVX2 and AVX-512 (closed_flip_count_avx2.cpp, closed_flip_count_avx512.cpp,
// each compiled for its instruction set alone).  closed_flip_count.cpp picks
// one at run time; nothing else calls them.
//
// Those two files must not use any inline function or template that other
// units also use (std::min, std::array::operator[], ...): the linker keeps
// one copy of such a function, and it might be the one compiled for AVX-512.
#pragma once

#include <cstdint>

#include "closed_flip_count_pairs.h"
#include "cube.h"

namespace cubecases::internal {

// The walks of one start label, in `rows`: six rows of `stride` counts, one
// per current label.  Count k of row b, at rows[b * stride + kWalkRowBase + k],
// is the number of flip sets over the cubes seen so far that take the walk
// to label b + 1 with min(flips, cap) = k.  The kWalkRowBase slots before
// count 0 stay 0, so a count k - 1 may be read for k = 0.  Counts are kept in
// blocks of kWalkBlock from rows[b * stride]; a block is updated whole, so
// the slots above cap in the top block hold counts that nothing reads.
inline constexpr int kWalkBlock = 16;
inline constexpr int kWalkRowBase = kWalkBlock;
// Enough for cap <= kMaxCubes: one block below count 0, 64 blocks of counts.
inline constexpr int kWalkMaxStride = 65 * kWalkBlock;

// A kernel.  Before the call, rows is 64-byte aligned and holds 6 * stride
// zeros but for a 1 at count 0 of row start; stride is a multiple of
// kWalkBlock from kWalkRowBase + cap + 1 to kWalkMaxStride; 0 <= cap <= n.
// For each cube it moves the walks across it, in place from the top block
// down, and keeps only the counts k with
// max(0, cap - cubes left) <= k <= min(cubes seen, cap): a walk with fewer
// flips can no longer reach cap, and count cap takes in every walk with more.
// It returns (walks to label start + 1 - walks to label 6) at count cap,
// modulo kModulus, in [0, kModulus).  pairs is plan_cube_pairs(partners, n)
// for the kernels that move the walks two cubes a pass (kernel_set::pairs_cubes);
// the others take null.
using walk_kernel = std::int32_t (*)(const partner_row* partners, const cube_pair_plan* pairs,
                                     int n, int cap, int start, std::int32_t* rows, int stride);

std::int32_t count_walks_portable(const partner_row* partners, const cube_pair_plan* pairs, int n,
                                  int cap, int start, std::int32_t* rows, int stride);

// The kernel for a narrow window: few counts kept per cube, cap or n - cap
// small.  Then the walks fit in registers and a cube costs a few steps
// whatever the blocks above would cost.  Labels are the lanes: for each kept
// count, one vector of the six labels; a cube permutes the lanes by its
// partner row.  With w = min(cap, n - cap) + 1 it keeps w vectors:
//   cap <= n - cap: the counts k = 0 .. cap of flips (count cap taking in
//     every walk with more), as the wide kernel;
//   cap > n - cap: the counts d = 0 .. n - cap of cubes not flipped.  A walk
//     with more than n - cap cubes left unflipped can no longer reach cap
//     flips, and every walk kept ends with at least cap, so the answer is
//     the sum over d and nothing is merged.
// It returns what the wide kernel returns, and needs no rows.
// Constraints: 0 <= cap <= n, and w at most the kernel's max_width.
using narrow_kernel = std::int32_t (*)(const partner_row* partners, int n, int cap, int start);

// The kernels of one build.  A window of at most narrow_max_width counts
// goes to `narrow`, a wider one to `wide`.
struct kernel_set {
  walk_kernel wide;
  narrow_kernel narrow;
  int narrow_max_width;
  bool pairs_cubes;  // whether `wide` takes the pair plans of the case
};

std::int32_t count_narrow_walks_portable(const partner_row* partners, int n, int cap, int start);
inline constexpr int kPortableNarrowMaxWidth = 16;

// The AVX2 and AVX-512 kernels, or {nullptr, nullptr, 0} in a build for a
// processor other than x86-64.  The caller checks that the processor runs
// them.
kernel_set avx2_kernels();
kernel_set avx512_kernels();

// The modular additions of a build, the very ones its kernels make, for
// the tests of a sum that counts reach too seldom to be met through a
// count: x + y = kModulus, which must give 0.
struct modular_adds {
  // The addition of one count to another.
  std::int32_t (*one)(std::int32_t x, std::int32_t y);
  // sum[i] = (x[i] + y[i]) modulo kModulus for i < kWalkBlock, lanes taken
  // by each vector width the build adds with.
  void (*lanes)(const std::int32_t* x, const std::int32_t* y, std::int32_t* sum);
};
modular_adds portable_adds();
// {nullptr, nullptr} where avx2_kernels and avx512_kernels have none.
modular_adds avx2_adds();
modular_adds avx512_adds();

}  // namespace cubecases::internal
