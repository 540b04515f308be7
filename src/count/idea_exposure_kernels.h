// The walks of a case read right, for idea_exposure, in place and a block
// of counts at a time: each block of the six rows is loaded and stored once
// for two cubes, the counts one and two flips lower taken from registers,
// and the rows of the six labels set in the slots of the pair of cubes
// (closed_flip_count_pairs.h), so that which row adds to which is known
// when the loop is built.  One build, for AVX-512
// (idea_exposure_kernels_avx512.cpp, compiled with -mavx512f, run only
// where the processor has it); elsewhere idea_exposure counts the same
// walks with the loops of idea_exposure_walks.h.
//
// That unit must not use any inline function or template that other units
// also use (std::min, std::vector, ...): the linker keeps one copy of such
// a function, and it might be the one compiled for AVX-512.
#pragma once

#include <cstdint>

#include "closed_flip_count_pairs.h"
#include "cube.h"

namespace cubecases::internal {

// The counts of a row a block at a time: 16 counts of 32 bits, 8 of 64.
inline constexpr int kExposureBlockBytes = 64;

// What one call walks: the walks from label `start` across the n cubes of
// `partners`, counted over the flip counts k >= m - (cubes left) and, with
// top < n, the walks of top flips or more as one count at top.  The cubes
// go alone or by the plans of plan_cube_pairs: cube 1 alone where
// `lone_first`, then `pair_count` pairs from `plans`, then the last cube
// alone where `lone_last`.  Where `reach` is not null, a flip on cube i + 1
// takes a walk at label x to its partner y only where bit y - 1 of
// reach[i] is set, and loses it otherwise (a reading that sets each pair's
// partner one way only).
struct paired_walk_job {
  const partner_row* partners;
  const std::uint8_t* reach;
  const cube_pair_plan* plans;
  int pair_count;
  bool lone_first;
  bool lone_last;
  int n;
  int m;
  int top;
  int start;
};

// A kernel: `rows` holds six rows of `stride` counts, row b - 1 for label
// b, 64-byte aligned, all zero; count k of a row is at offset
// kExposureBlockBytes / sizeof(count) + k (a block of zeros below count 0),
// and stride a multiple of the block from two blocks past top.  After the
// call each row holds the walks at its label for every count kept (the
// others hold counts nothing kept reads).  With lone_last and a
// `before_last` of the same size, the rows before the last cube are copied
// into it.
using walks_kernel_32 = void (*)(const paired_walk_job& job, std::uint32_t* rows, int stride,
                                 std::uint32_t* before_last);
using walks_kernel_64 = void (*)(const paired_walk_job& job, std::uint64_t* rows, int stride);

// The kernels of the three arithmetics: modulo kModulus, modulo
// 998244353 * 1000000009 and modulo 2^64.
struct exposure_kernels {
  walks_kernel_32 modulo_p;
  walks_kernel_64 both_primes;
  walks_kernel_64 wrapping;
};

// The AVX-512 kernels, or {nullptr, nullptr, nullptr} in a build for a
// processor other than x86-64.  The caller checks that the processor runs
// them.
exposure_kernels avx512_exposure_kernels();

}  // namespace cubecases::internal
