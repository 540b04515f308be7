// The counting loop for AVX-512: sixteen counts a step.  Compiled with
// -mavx512f; run only where the processor supports it.

#include "closed_flip_count_kernels.h"

#if defined(__AVX512F__)

// GCC 12 warns, wrongly, that the unused merge operand of some intrinsics
// (_mm512_undefined_epi32 in _mm512_min_epu32, _mm512_alignr_epi32) may be
// used uninitialised (GCC bug 105593).
// Clang knows neither the bug nor the first warning's name.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <utility>

namespace cubecases::internal {
namespace {

static_assert(kWalkBlock == 16, "one block is one vector");
static_assert(sizeof(partner_row) == sizeof(label) * (kFaceCount + 1), "a row is its labels");

// Counts are below kModulus < 2^30: x + y < 2^31, and the unsigned minimum
// of the sum and the sum less kModulus (which wraps when the sum is smaller)
// is the sum modulo kModulus.
inline __m512i add_mod(__m512i x, __m512i y, __m512i modulus) {
  const __m512i sum = _mm512_add_epi32(x, y);
  return _mm512_min_epu32(sum, _mm512_sub_epi32(sum, modulus));
}

inline __m256i add_mod(__m256i x, __m256i y, __m256i modulus) {
  const __m256i sum = _mm256_add_epi32(x, y);
  return _mm256_min_epu32(sum, _mm256_sub_epi32(sum, modulus));
}

// The counts k - 1 for the block `here` of counts k: its slots moved up one,
// the top slot of the block below in slot 0.
inline __m512i one_down(__m512i here, __m512i below) {
  return _mm512_alignr_epi32(here, below, 15);
}

inline std::int32_t add_mod(std::int32_t x, std::int32_t y) {
  const std::int32_t sum = x + y;
  return sum >= kModulus ? sum - kModulus : sum;
}

inline int lesser(int x, int y) { return x < y ? x : y; }
inline int greater(int x, int y) { return x > y ? x : y; }

// Labels are zero-based here: mate[x] is the partner of label x + 1, less 1.
struct cube_mates {
  int mate[kFaceCount];
};

inline cube_mates mates_of(const partner_row* row) {
  // The labels of the row, without std::array's inline members.
  const label* partner = reinterpret_cast<const label*>(row);
  return {{partner[1] - 1, partner[2] - 1, partner[3] - 1, partner[4] - 1, partner[5] - 1,
           partner[6] - 1}};
}

inline int least_label_outside(unsigned used) { return __builtin_ctz(~used); }

// The counts kept after `cubes` cubes, as block offsets: the blocks from
// low to high hold every count max(0, cap - cubes left) .. min(cubes, cap).
struct kept_blocks {
  int low;
  int high;
};

inline kept_blocks kept_after(int cubes, int n, int cap) {
  const int low = greater(0, cap - (n - cubes));
  const int high = lesser(cubes, cap);
  return {(kWalkRowBase + low) / kWalkBlock * kWalkBlock,
          (kWalkRowBase + high) / kWalkBlock * kWalkBlock};
}

// One cube (the 1-based cube `cube`): in each slot, the walks that kept
// their label plus those that flipped from the mate's slot one count lower.
// `extra` marks the slot of count cap in the top block when count cap takes
// in the walks that flip from count cap too.
void one_cube(std::int32_t* rows, int stride, const cube_mates& mates, int block, int low_block,
              __mmask16 extra, __m512i modulus) {
  std::int32_t* row[kFaceCount];
  for (int b = 0; b < kFaceCount; ++b) row[b] = rows + b * stride;
  // Three pairs (a, mate a); a at slot 2i, its mate at 2i + 1.
  const int a1 = mates.mate[0] == 1 ? 2 : 1;
  const int a2 =
      least_label_outside(1u | (1u << mates.mate[0]) | (1u << a1) | (1u << mates.mate[a1]));
  std::int32_t* const slot[kFaceCount] = {row[0],  row[mates.mate[0]], row[a1], row[mates.mate[a1]],
                                          row[a2], row[mates.mate[a2]]};
  __m512i here[kFaceCount];
  __m512i with_extra[kFaceCount];
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) here[s] = _mm512_load_si512(slot[s] + block);
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) {
    with_extra[s] = add_mod(here[s], _mm512_maskz_mov_epi32(extra, here[kFirstMate[s]]), modulus);
  }
  for (; block >= low_block; block -= kWalkBlock) {
    __m512i below[kFaceCount];
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) below[s] = _mm512_load_si512(slot[s] + block - kWalkBlock);
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      _mm512_store_si512(slot[s] + block,
                         add_mod(with_extra[s], one_down(here[kFirstMate[s]], below[kFirstMate[s]]),
                                 modulus));
    }
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) here[s] = with_extra[s] = below[s];
  }
}

// Two cubes in the slots of `plan`, whose shape is kShape (see
// closed_flip_count_pairs.h), the second one block behind the first, from
// block `block` (the top block of the second cube) down to `low_block` (the
// lowest of the first).  The second cube reads the first one's counts from
// registers, so each block is loaded and stored once for both.  Blocks
// outside a cube's kept range only hold counts nothing kept reads.
template <int kShape>
void two_cubes(const cube_pair_plan& plan, std::int32_t* rows, int stride, int block, int low_block,
               __mmask16 first_extra, __mmask16 second_extra, __m512i modulus) {
  constexpr const int* second_mate = kSecondMate[kShape];
  std::int32_t* slot[kFaceCount];
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) slot[s] = rows + plan.slot[s] * stride;
  __m512i old_here[kFaceCount];   // before the first cube, this block
  __m512i old_below[kFaceCount];  // before the first cube, the block below
  __m512i mid_here[kFaceCount];   // after the first cube, the block above
  __m512i mid_below[kFaceCount];  // after the first cube, this block
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) old_here[s] = _mm512_load_si512(slot[s] + block);
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s)
    old_below[s] = _mm512_load_si512(slot[s] + block - kWalkBlock);
  // The top block through the first cube, then count cap of the second.
  __m512i kept[kFaceCount];
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) kept[s] = old_here[s];
  if (first_extra != 0) {
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      kept[s] =
          add_mod(kept[s], _mm512_maskz_mov_epi32(first_extra, old_here[kFirstMate[s]]), modulus);
    }
  }
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) {
    const int m = kFirstMate[s];
    mid_below[s] = add_mod(kept[s], one_down(old_here[m], old_below[m]), modulus);
  }
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) mid_here[s] = mid_below[s];
  if (second_extra != 0) {
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      mid_here[s] = add_mod(
          mid_below[s], _mm512_maskz_mov_epi32(second_extra, mid_below[second_mate[s]]), modulus);
    }
  }
  // mid_here keeps the unmodified counts below count cap, which is all the
  // second cube's shift reads of it: count cap moves only to the slot above.
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) old_here[s] = old_below[s];
  // One block of both cubes: the first at `block` from `here` and `below`,
  // the second one block up from `up` and the first's new counts.  Two
  // blocks a round, the roles swapped, so no registers are copied.
  const auto step = [&](const __m512i* here, __m512i* below, const __m512i* up, __m512i* first,
                        int at) {
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) below[s] = _mm512_load_si512(slot[s] + at - kWalkBlock);
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      const int m = kFirstMate[s];
      first[s] = add_mod(here[s], one_down(here[m], below[m]), modulus);
    }
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      const int m = second_mate[s];
      _mm512_store_si512(slot[s] + at + kWalkBlock,
                         add_mod(up[s], one_down(up[m], first[m]), modulus));
    }
  };
  block -= kWalkBlock;
  for (; block - kWalkBlock >= low_block; block -= 2 * kWalkBlock) {
    step(old_here, old_below, mid_here, mid_below, block);
    step(old_below, old_here, mid_below, mid_here, block - kWalkBlock);
  }
  if (block >= low_block) {
    step(old_here, old_below, mid_here, mid_below, block);
    block -= kWalkBlock;
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      old_here[s] = old_below[s];
      mid_here[s] = mid_below[s];
    }
  }
  // The lowest block of the second cube: the block below it, untouched by
  // the first cube, holds only counts it does not keep (or the zeros below
  // count 0), which is all the second cube reads of it.
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) {
    const int m = second_mate[s];
    _mm512_store_si512(slot[s] + block + kWalkBlock,
                       add_mod(mid_here[s], one_down(mid_here[m], old_here[m]), modulus));
  }
}

// As count_walks_portable, two cubes a pass (the pairs of `pairs`, made
// once a case), sixteen counts a step; every load and store is of a whole
// aligned block.
std::int32_t count_walks_avx512(const partner_row* partners, const cube_pair_plan* pairs, int n,
                                int cap, int start, std::int32_t* rows, int stride) {
  const __m512i modulus = _mm512_set1_epi32(kModulus);
  const int top = kWalkRowBase + cap;
  const __mmask16 top_slot = static_cast<__mmask16>(1u << (top % kWalkBlock));
  int cube = 1;
  if (n % 2 == 1) {
    const kept_blocks kept = kept_after(1, n, cap);
    one_cube(rows, stride, mates_of(partners), kept.high, kept.low, cap <= 1 ? top_slot : 0,
             modulus);
    cube = 2;
  }
  for (const cube_pair_plan* plan_at = pairs; cube < n; cube += 2, ++plan_at) {
    const cube_pair_plan& plan = *plan_at;
    const kept_blocks first = kept_after(cube, n, cap);
    const kept_blocks second = kept_after(cube + 1, n, cap);
    const __mmask16 first_extra = cube >= cap ? top_slot : 0;
    const __mmask16 second_extra = cube + 1 >= cap ? top_slot : 0;
    switch (plan.shape) {
      case 0:
        two_cubes<0>(plan, rows, stride, second.high, first.low, first_extra, second_extra,
                     modulus);
        break;
      case 1:
        two_cubes<1>(plan, rows, stride, second.high, first.low, first_extra, second_extra,
                     modulus);
        break;
      default:
        two_cubes<2>(plan, rows, stride, second.high, first.low, first_extra, second_extra,
                     modulus);
        break;
    }
  }
  const std::int32_t closed = rows[start * stride + top];
  const std::int32_t to_six = rows[(kFaceCount - 1) * stride + top];
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

// The narrow window of kWidth counts, by flips (kByUnflipped false) or by
// cubes left unflipped, one 256-bit vector of the labels per count, all in
// registers.  Lanes 6 and 7 stay 0: the permutation reads them from lane 7.
// For up to 16 counts this beats the 512-bit form below on processors that
// split 512-bit operations in two, and its chain of steps a cube is shorter.
template <int kWidth, bool kByUnflipped>
std::int32_t count_narrow_ymm(const partner_row* partners, int n, int start) {
  const __m256i modulus = _mm256_set1_epi32(kModulus);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i six_lanes = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  __m256i count[kWidth];
#pragma GCC unroll 16
  for (int i = 0; i < kWidth; ++i) count[i] = _mm256_setzero_si256();
  count[0] = _mm256_and_si256(one, _mm256_cmpeq_epi32(_mm256_set1_epi32(start),
                                                      _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  for (int cube = 0; cube < n; ++cube) {
    // Lane b reads lane (partner of b + 1) - 1; the masked lanes read -1,
    // which selects lane 7.
    const label* partner = reinterpret_cast<const label*>(partners + cube);
    const __m256i mate = _mm256_sub_epi32(_mm256_maskload_epi32(partner + 1, six_lanes), one);
    if (kByUnflipped) {
#pragma GCC unroll 16
      for (int i = kWidth - 1; i > 0; --i) {
        count[i] = add_mod(_mm256_permutevar8x32_epi32(count[i], mate), count[i - 1], modulus);
      }
      count[0] = _mm256_permutevar8x32_epi32(count[0], mate);
    } else {
      const __m256i top_flipped = _mm256_permutevar8x32_epi32(count[kWidth - 1], mate);
#pragma GCC unroll 16
      for (int i = kWidth - 1; i > 0; --i) {
        count[i] = add_mod(count[i], _mm256_permutevar8x32_epi32(count[i - 1], mate), modulus);
      }
      count[kWidth - 1] = add_mod(count[kWidth - 1], top_flipped, modulus);
    }
  }
  __m256i total = count[kWidth - 1];
  if (kByUnflipped) {
#pragma GCC unroll 16
    for (int i = kWidth - 2; i >= 0; --i) total = add_mod(total, count[i], modulus);
  }
  alignas(32) std::int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
  const std::int32_t closed = lanes[start];
  const std::int32_t to_six = lanes[kFaceCount - 1];
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

// The same for wider windows, two counts a 512-bit vector: count 2j in
// lanes 0-7 of count[j], count 2j + 1 in lanes 8-15, one lane a label.  For
// an odd kWidth the upper half of the top vector is a count past the window
// that nothing reads.  Lanes 6, 7, 14 and 15 stay 0.
template <int kWidth, bool kByUnflipped>
std::int32_t count_narrow_avx512(const partner_row* partners, int n, int start) {
  constexpr int kVectors = (kWidth + 1) / 2;
  constexpr int kTopHalf = kWidth % 2 == 0 ? 8 : 0;  // the first lane of the top count
  const __m512i modulus = _mm512_set1_epi32(kModulus);
  // Lane i of a half reads the label of lane i of the row, in its own half.
  const __m512i row_lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i half_base =
      _mm512_setr_epi32(-1, -1, -1, -1, -1, -1, -1, -1, 7, 7, 7, 7, 7, 7, 7, 7);
  const __m512i zero = _mm512_setzero_si512();
  __m512i count[kVectors];
#pragma GCC unroll 32
  for (int j = 0; j < kVectors; ++j) count[j] = zero;
  count[0] = _mm512_maskz_mov_epi32(static_cast<__mmask16>(1u << start), _mm512_set1_epi32(1));
  for (int cube = 0; cube < n; ++cube) {
    // Lane b of a half reads lane (partner of b + 1) - 1 of that half; the
    // lanes past the six labels load 0 and read lane 7 of the other half.
    const label* partner = reinterpret_cast<const label*>(partners + cube);
    const __m512i labels = _mm512_maskz_loadu_epi32(0x3f, partner + 1);
    const __m512i mate = _mm512_add_epi32(_mm512_permutexvar_epi32(row_lane, labels), half_base);
    if (kByUnflipped) {
      // Flipped: the same count, from the mate.  Kept: one more unflipped.
#pragma GCC unroll 32
      for (int j = kVectors - 1; j >= 0; --j) {
        const __m512i below = j > 0 ? count[j - 1] : zero;
        count[j] = add_mod(_mm512_permutexvar_epi32(mate, count[j]),
                           _mm512_alignr_epi32(count[j], below, 8), modulus);
      }
    } else {
      const __m512i top_flipped = _mm512_permutexvar_epi32(mate, count[kVectors - 1]);
#pragma GCC unroll 32
      for (int j = kVectors - 1; j >= 0; --j) {
        const __m512i below = j > 0 ? count[j - 1] : zero;
        count[j] = add_mod(count[j],
                           _mm512_permutexvar_epi32(mate, _mm512_alignr_epi32(count[j], below, 8)),
                           modulus);
      }
      // The top count also takes in the walks that flip from it.
      count[kVectors - 1] =
          add_mod(count[kVectors - 1],
                  _mm512_maskz_mov_epi32(static_cast<__mmask16>(0xffu << kTopHalf), top_flipped),
                  modulus);
    }
  }
  alignas(64) std::int32_t lanes[16];
  std::int32_t closed;
  std::int32_t to_six;
  if (kByUnflipped) {
    __m512i total = _mm512_maskz_mov_epi32(kWidth % 2 == 0 ? 0xffff : 0x00ff, count[kVectors - 1]);
#pragma GCC unroll 32
    for (int j = kVectors - 2; j >= 0; --j) total = add_mod(total, count[j], modulus);
    _mm512_store_si512(lanes, total);
    closed = add_mod(lanes[start], lanes[8 + start]);
    to_six = add_mod(lanes[kFaceCount - 1], lanes[8 + kFaceCount - 1]);
  } else {
    _mm512_store_si512(lanes, count[kVectors - 1]);
    closed = lanes[kTopHalf + start];
    to_six = lanes[kTopHalf + kFaceCount - 1];
  }
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

using narrow_count = std::int32_t (*)(const partner_row* partners, int n, int start);

// 256-bit vectors up to kYmmMaxWidth counts, 512-bit ones above.
constexpr int kYmmMaxWidth = 16;
constexpr int kNarrowMaxWidth = 48;

// The counts of every width from 1 to kNarrowMaxWidth, both ways.
struct narrow_table {
  narrow_count by_width[2][kNarrowMaxWidth];
};

template <int kWidth, bool kByUnflipped>
constexpr narrow_count narrow_of() {
  if constexpr (kWidth <= kYmmMaxWidth) return &count_narrow_ymm<kWidth, kByUnflipped>;
  else return &count_narrow_avx512<kWidth, kByUnflipped>;
}

template <int... kLess>
constexpr narrow_table make_narrow_table(std::integer_sequence<int, kLess...>) {
  return {{{narrow_of<kLess + 1, false>()...}, {narrow_of<kLess + 1, true>()...}}};
}

constexpr narrow_table kNarrow =
    make_narrow_table(std::make_integer_sequence<int, kNarrowMaxWidth>{});

std::int32_t count_narrow_walks_avx512(const partner_row* partners, int n, int cap, int start) {
  const bool by_unflipped = cap > n - cap;
  const int width = (by_unflipped ? n - cap : cap) + 1;
  return kNarrow.by_width[by_unflipped ? 1 : 0][width - 1](partners, n, start);
}

}  // namespace

kernel_set avx512_kernels() {
  return {count_walks_avx512, count_narrow_walks_avx512, kNarrowMaxWidth, true};
}

namespace {
std::int32_t add_one_avx512(std::int32_t x, std::int32_t y) { return add_mod(x, y); }
// Lanes 0 to 7 by the 256-bit addition, 8 to 15 by the 512-bit one.
void add_lanes_avx512(const std::int32_t* x, const std::int32_t* y, std::int32_t* sum) {
  std::int32_t wide[kWalkBlock];
  _mm512_storeu_si512(wide, add_mod(_mm512_loadu_si512(x), _mm512_loadu_si512(y),
                                    _mm512_set1_epi32(kModulus)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum),
                      add_mod(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)),
                              _mm256_set1_epi32(kModulus)));
  for (int lane = 8; lane < kWalkBlock; ++lane) sum[lane] = wide[lane];
}
}  // namespace

modular_adds avx512_adds() { return {add_one_avx512, add_lanes_avx512}; }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace cubecases::internal

#else

namespace cubecases::internal {
kernel_set avx512_kernels() { return {nullptr, nullptr, 0, false}; }
modular_adds avx512_adds() { return {nullptr, nullptr}; }
}  // namespace cubecases::internal

#endif
