#include "closed_flip_count.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace cubecases {
namespace {

// Counts are below kModulus < 2^30, so the sum of two fits in an int and
// one conditional subtraction reduces it.  Signed arithmetic lets the
// compiler vectorise the reduction with plain SSE2.
inline std::int32_t add_mod(std::int32_t x, std::int32_t y) {
  const std::int32_t sum = x + y;
  return sum >= kModulus ? sum - kModulus : sum;
}

// Walks by current label, flip count 0 .. m <= n, and start label.
constexpr int kLayerSize = kFaceCount * (kMaxCubes + 1) * kFaceCount;

}  // namespace

namespace internal {

// Built twice, for plain x86-64 and for AVX2; the loader picks the one the
// processor runs.  The counts are the same either way.
#if defined(__x86_64__) && defined(__gnu_linux__)
__attribute__((target_clones("avx2", "default")))
#endif
int count_with_least_flips(const partner_row* partners, int n, int least_flips) {
  // Two layers of walks, indexed [current][flips][start]: walks[b][k][s]
  // is the number of flip sets over the cubes seen so far that take a walk
  // from label s + 1 to label b + 1 with min(flips, least_flips) = k.
  // After cube c (1-based) only k from max(0, least_flips - (n - c)) up to
  // min(c, least_flips) is kept: a walk with fewer flips can no longer
  // reach least_flips on the cubes left.
  //
  // The six starts of one flip count lie side by side, so a walk that flips
  // on a cube moves from [there][k - 1][s] to [here][k][s], six slots on:
  // each label's update is one long loop that the compiler vectorises.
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
    // Flip counts k - 1 -> k for low <= k <= high, except k = 0 and k = cap.
    const int step_begin = std::max(low, 1) * kFaceCount;
    const int step_end = (std::min(high, cap - 1) + 1) * kFaceCount;
    const int top = cap * kFaceCount;
    for (int here = 0; here < kFaceCount; ++here) {
      // A walk at `here` after this cube either kept its label on it, or
      // flipped from the partner of `here` (the pairing is an involution).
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
        // The top count absorbs every walk with at least cap flips.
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

}  // namespace internal

int count_closed_flip_sets(const partner_row* partners, int n, int m) {
  if (!is_supported_cube_count(n)) throw std::invalid_argument(unsupported_cube_count(n));
  if (m > n) return 0;
  return internal::count_with_least_flips(partners, n, std::max(m, 0));
}

}  // namespace cubecases
