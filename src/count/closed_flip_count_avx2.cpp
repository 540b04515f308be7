// The counting loop for AVX2: eight counts a step.  Compiled with -mavx2;
// run only where the processor supports it.

#include "closed_flip_count_kernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <utility>

namespace cubecases::internal {
namespace {

// Counts are below kModulus < 2^30: x + y < 2^31, and the unsigned minimum
// of the sum and the sum less kModulus (which wraps when the sum is smaller)
// is the sum modulo kModulus.
inline __m256i add_mod(__m256i x, __m256i y, __m256i modulus) {
  const __m256i sum = _mm256_add_epi32(x, y);
  return _mm256_min_epu32(sum, _mm256_sub_epi32(sum, modulus));
}

inline __m256i load_aligned(const std::int32_t* counts) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(counts));
}
inline __m256i load_unaligned(const std::int32_t* counts) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts));
}
inline void store_aligned(std::int32_t* counts, __m256i value) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(counts), value);
}

inline std::int32_t add_mod(std::int32_t x, std::int32_t y) {
  const std::int32_t sum = x + y;
  return sum >= kModulus ? sum - kModulus : sum;
}

inline int lesser(int x, int y) { return x < y ? x : y; }
inline int greater(int x, int y) { return x > y ? x : y; }

// As count_walks_portable, eight counts of all six labels a step, from the
// top of the top block down.
std::int32_t count_walks_avx2(const partner_row* partners, const cube_pair_plan* /*pairs*/, int n,
                              int cap, int start, std::int32_t* rows, int stride) {
  static_assert(kWalkBlock % 8 == 0, "a block is whole vectors");
  static_assert(sizeof(partner_row) == sizeof(label) * (kFaceCount + 1), "a row is its labels");
  const __m256i modulus = _mm256_set1_epi32(kModulus);
  const int top = kWalkRowBase + cap;
  std::int32_t* const h0 = rows;
  std::int32_t* const h1 = rows + stride;
  std::int32_t* const h2 = rows + 2 * stride;
  std::int32_t* const h3 = rows + 3 * stride;
  std::int32_t* const h4 = rows + 4 * stride;
  std::int32_t* const h5 = rows + 5 * stride;
  for (int cube = 1; cube <= n; ++cube) {
    // The labels of the row, without std::array's inline members.
    const label* partner = reinterpret_cast<const label*>(partners + (cube - 1));
    const int low = greater(0, cap - (n - cube));
    const int high = lesser(cube, cap);
    // The partner's row; its count k - 1 is an unaligned load one slot down.
    const std::int32_t* const f0 = rows + (partner[1] - 1) * stride;
    const std::int32_t* const f1 = rows + (partner[2] - 1) * stride;
    const std::int32_t* const f2 = rows + (partner[3] - 1) * stride;
    const std::int32_t* const f3 = rows + (partner[4] - 1) * stride;
    const std::int32_t* const f4 = rows + (partner[5] - 1) * stride;
    const std::int32_t* const f5 = rows + (partner[6] - 1) * stride;
    const std::int32_t top_before[kFaceCount] = {h0[top], h1[top], h2[top],
                                                 h3[top], h4[top], h5[top]};
    const int low_block = (kWalkRowBase + low) / kWalkBlock * kWalkBlock;
    for (int block = (kWalkRowBase + high) / kWalkBlock * kWalkBlock + kWalkBlock - 8;
         block >= low_block; block -= 8) {
      // Every load of the step before any store: rows of partners alias.
      const __m256i k0 = load_aligned(h0 + block);
      const __m256i k1 = load_aligned(h1 + block);
      const __m256i k2 = load_aligned(h2 + block);
      const __m256i k3 = load_aligned(h3 + block);
      const __m256i k4 = load_aligned(h4 + block);
      const __m256i k5 = load_aligned(h5 + block);
      const __m256i g0 = load_unaligned(f0 + block - 1);
      const __m256i g1 = load_unaligned(f1 + block - 1);
      const __m256i g2 = load_unaligned(f2 + block - 1);
      const __m256i g3 = load_unaligned(f3 + block - 1);
      const __m256i g4 = load_unaligned(f4 + block - 1);
      const __m256i g5 = load_unaligned(f5 + block - 1);
      store_aligned(h0 + block, add_mod(k0, g0, modulus));
      store_aligned(h1 + block, add_mod(k1, g1, modulus));
      store_aligned(h2 + block, add_mod(k2, g2, modulus));
      store_aligned(h3 + block, add_mod(k3, g3, modulus));
      store_aligned(h4 + block, add_mod(k4, g4, modulus));
      store_aligned(h5 + block, add_mod(k5, g5, modulus));
    }
    if (high == cap) {
      h0[top] = add_mod(h0[top], top_before[partner[1] - 1]);
      h1[top] = add_mod(h1[top], top_before[partner[2] - 1]);
      h2[top] = add_mod(h2[top], top_before[partner[3] - 1]);
      h3[top] = add_mod(h3[top], top_before[partner[4] - 1]);
      h4[top] = add_mod(h4[top], top_before[partner[5] - 1]);
      h5[top] = add_mod(h5[top], top_before[partner[6] - 1]);
    }
  }
  const std::int32_t closed = rows[start * stride + top];
  const std::int32_t to_six = h5[top];
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

// The narrow window of kWidth counts, by flips (kByUnflipped false) or by
// cubes left unflipped, one vector of the labels per count, all in
// registers.  Lanes 6 and 7 stay 0: the permutation reads them from lane 7.
template <int kWidth, bool kByUnflipped>
std::int32_t count_narrow_avx2(const partner_row* partners, int n, int start) {
  const __m256i modulus = _mm256_set1_epi32(kModulus);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i six_lanes = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  __m256i count[kWidth];
#pragma GCC unroll 32
  for (int i = 0; i < kWidth; ++i) count[i] = _mm256_setzero_si256();
  count[0] = _mm256_and_si256(one, _mm256_cmpeq_epi32(_mm256_set1_epi32(start),
                                                      _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  for (int cube = 0; cube < n; ++cube) {
    // Lane b reads lane (partner of b + 1) - 1; the masked lanes read -1,
    // which selects lane 7.
    const label* partner = reinterpret_cast<const label*>(partners + cube);
    const __m256i mate = _mm256_sub_epi32(_mm256_maskload_epi32(partner + 1, six_lanes), one);
    if (kByUnflipped) {
#pragma GCC unroll 32
      for (int i = kWidth - 1; i > 0; --i) {
        count[i] = add_mod(_mm256_permutevar8x32_epi32(count[i], mate), count[i - 1], modulus);
      }
      count[0] = _mm256_permutevar8x32_epi32(count[0], mate);
    } else {
      const __m256i top_flipped = _mm256_permutevar8x32_epi32(count[kWidth - 1], mate);
#pragma GCC unroll 32
      for (int i = kWidth - 1; i > 0; --i) {
        count[i] = add_mod(count[i], _mm256_permutevar8x32_epi32(count[i - 1], mate), modulus);
      }
      count[kWidth - 1] = add_mod(count[kWidth - 1], top_flipped, modulus);
    }
  }
  __m256i total = count[kWidth - 1];
  if (kByUnflipped) {
#pragma GCC unroll 32
    for (int i = kWidth - 2; i >= 0; --i) total = add_mod(total, count[i], modulus);
  }
  alignas(32) std::int32_t lanes[8];
  store_aligned(lanes, total);
  const std::int32_t closed = lanes[start];
  const std::int32_t to_six = lanes[kFaceCount - 1];
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

using narrow_count = std::int32_t (*)(const partner_row* partners, int n, int start);

constexpr int kNarrowMaxWidth = 32;

// The counts of every width from 1 to kNarrowMaxWidth, both ways.
struct narrow_table {
  narrow_count by_width[2][kNarrowMaxWidth];
};

template <int... kLess>
constexpr narrow_table make_narrow_table(std::integer_sequence<int, kLess...>) {
  return {{{&count_narrow_avx2<kLess + 1, false>...}, {&count_narrow_avx2<kLess + 1, true>...}}};
}

constexpr narrow_table kNarrow =
    make_narrow_table(std::make_integer_sequence<int, kNarrowMaxWidth>{});

std::int32_t count_narrow_walks_avx2(const partner_row* partners, int n, int cap, int start) {
  const bool by_unflipped = cap > n - cap;
  const int width = (by_unflipped ? n - cap : cap) + 1;
  return kNarrow.by_width[by_unflipped ? 1 : 0][width - 1](partners, n, start);
}

}  // namespace

kernel_set avx2_kernels() {
  return {count_walks_avx2, count_narrow_walks_avx2, kNarrowMaxWidth, false};
}

namespace {
std::int32_t add_one_avx2(std::int32_t x, std::int32_t y) { return add_mod(x, y); }
void add_lanes_avx2(const std::int32_t* x, const std::int32_t* y, std::int32_t* sum) {
  const __m256i modulus = _mm256_set1_epi32(kModulus);
  for (int lane = 0; lane < kWalkBlock; lane += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + lane),
                        add_mod(load_unaligned(x + lane), load_unaligned(y + lane), modulus));
  }
}
}  // namespace

modular_adds avx2_adds() { return {add_one_avx2, add_lanes_avx2}; }

}  // namespace cubecases::internal

#else

namespace cubecases::internal {
kernel_set avx2_kernels() { return {nullptr, nullptr, 0, false}; }
modular_adds avx2_adds() { return {nullptr, nullptr}; }
}  // namespace cubecases::internal

#endif
