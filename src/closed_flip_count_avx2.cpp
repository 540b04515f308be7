// The counting loop for AVX2: eight counts a step.  Compiled with -mavx2;
// run only where the processor supports it.

#include "closed_flip_count_kernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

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
std::int32_t count_walks_avx2(const partner_row* partners, int n, int cap, int start,
                              std::int32_t* rows, int stride) {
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
    const std::int32_t top_before[kFaceCount] = {h0[top], h1[top], h2[top], h3[top], h4[top], h5[top]};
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

}  // namespace

walk_kernel avx2_walk_kernel() { return count_walks_avx2; }

}  // namespace cubecases::internal

#else

namespace cubecases::internal {
walk_kernel avx2_walk_kernel() { return nullptr; }
}  // namespace cubecases::internal

#endif
