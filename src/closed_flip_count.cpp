#include "closed_flip_count.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace cubecases {
namespace {

using count_t = std::uint32_t;
constexpr count_t kMod = static_cast<count_t>(kModulus);

// Both operands below kMod, so the sum fits and one subtraction reduces it.
inline count_t add_mod(count_t x, count_t y) {
  const count_t sum = x + y;
  return std::min(sum, sum - kMod);  // unsigned wrap makes sum - kMod huge when sum < kMod
}

constexpr int kPairCount = kFaceCount * kFaceCount;       // (start, current) label pairs
constexpr int kMaxWidth = kMaxCubes + 2;                  // counter values 0 .. cap <= n + 1
constexpr int kLayerSize = kPairCount * kMaxWidth;

}  // namespace

namespace internal {

split_count count_by_capped_moves(const partner_row* partners, int n,
                                  counted_move counted, int cap) {
  // Two layers of walks, indexed [start][current][counter]: walks[s][b][k]
  // is the number of flip sets over the cubes seen so far that take a walk
  // from label s + 1 to label b + 1 with min(counted moves, cap) = k.
  std::array<count_t, kLayerSize> layer_a{};
  std::array<count_t, kLayerSize> layer_b{};
  const int width = cap + 1;
  count_t* current = layer_a.data();
  count_t* next = layer_b.data();
  auto row_of = [width](count_t* layer, int start, int label_index) {
    return layer + (start * kFaceCount + label_index) * width;
  };
  for (int start = 0; start < kFaceCount; ++start) row_of(current, start, start)[0] = 1;

  for (int cube = 0; cube < n; ++cube) {
    const partner_row& partner = partners[cube];
    // Counter values reachable after this cube.
    const int reach = std::min(cube + 1, cap);
    for (int start = 0; start < kFaceCount; ++start) {
      for (int here = 0; here < kFaceCount; ++here) {
        // A walk at `here` after this cube either kept its label on it, or
        // flipped from the partner of `here` (pairing is an involution).
        const int there = partner[here + 1] - 1;
        const count_t* kept = row_of(current, start, here);
        const count_t* flipped = row_of(current, start, there);
        const count_t* __restrict plain = counted == counted_move::flip ? kept : flipped;
        const count_t* __restrict stepping = counted == counted_move::flip ? flipped : kept;
        count_t* __restrict out = row_of(next, start, here);
        if (cap == 0) {
          out[0] = add_mod(plain[0], stepping[0]);
          continue;
        }
        out[0] = plain[0];
        const int top_open = std::min(reach, cap - 1);
        for (int k = 1; k <= top_open; ++k) out[k] = add_mod(plain[k], stepping[k - 1]);
        if (reach == cap) {
          out[cap] = add_mod(add_mod(plain[cap], stepping[cap - 1]), stepping[cap]);
        }
      }
    }
    std::swap(current, next);
  }

  count_t below = 0;
  count_t at = 0;
  for (int start = 0; start < kFaceCount; ++start) {
    const count_t* closed = row_of(current, start, start);
    for (int k = 0; k < cap; ++k) below = add_mod(below, closed[k]);
    at = add_mod(at, closed[cap]);
  }
  return {static_cast<int>(below), static_cast<int>(at)};
}

}  // namespace internal

int count_closed_flip_sets(const partner_row* partners, int n, int m) {
  if (n < kMinCubes || n > kMaxCubes) {
    throw std::invalid_argument("n must be between " + std::to_string(kMinCubes) + " and " +
                                std::to_string(kMaxCubes) + ", got " + std::to_string(n));
  }
  using internal::counted_move;
  if (m > n) return 0;
  if (m <= 0) return internal::count_by_capped_moves(partners, n, counted_move::flip, 0).at_cap;
  // At least m flips is at most n - m kept cubes: count whichever is smaller.
  const int kept_limit = n - m;
  if (m <= kept_limit + 1) {
    return internal::count_by_capped_moves(partners, n, counted_move::flip, m).at_cap;
  }
  return internal::count_by_capped_moves(partners, n, counted_move::keep, kept_limit + 1)
      .below_cap;
}

}  // namespace cubecases
