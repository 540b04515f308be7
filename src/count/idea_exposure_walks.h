// The loops of idea_exposure: the closed walks of a case counted in one
// arithmetic over the numbers of flips that can still reach m, as one
// template built twice, for any processor and for AVX-512 (its own unit,
// compiled with -mavx512f, run only where the processor has it).  The
// template and its arithmetics are local to each unit that includes this
// header, so that the two builds never stand in for each other.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "cube.h"

namespace cubecases::internal {

inline constexpr std::uint64_t kPrime998244353 = 998244353;
inline constexpr std::uint64_t kPrime1000000009 = 1000000009;
// Both other primes at once: their product is below 2^63, so two counts
// below it add up without overflow.
inline constexpr std::uint64_t kBothPrimes = kPrime998244353 * kPrime1000000009;

namespace {

// The arithmetics the walks are counted in: x + y of two counts.
// The sum less the modulus, the modulus added back where that went below
// zero: no branch, so that the loops over the flip counts vectorise.
struct modulo_p {
  std::uint32_t operator()(std::uint32_t x, std::uint32_t y) const {
    const auto less = static_cast<std::int32_t>(x + y - kModulus);
    return static_cast<std::uint32_t>(less + (static_cast<std::int32_t>(kModulus) & (less >> 31)));
  }
};
struct modulo_both_primes {
  std::uint64_t operator()(std::uint64_t x, std::uint64_t y) const {
    const auto less = static_cast<std::int64_t>(x + y - kBothPrimes);
    return static_cast<std::uint64_t>(less +
                                      (static_cast<std::int64_t>(kBothPrimes) & (less >> 63)));
  }
};
struct wrapping_64 {
  std::uint64_t operator()(std::uint64_t x, std::uint64_t y) const { return x + y; }
};

// For each cube, the label a flip brings to each label: from[b] is the
// label that a flip takes to b, 0 for none (row 0 of the counts is kept
// zero, so that pulling from it adds nothing).  Every reading of the
// catalogue maps labels one to one.
using pull_row = std::array<std::uint8_t, kFaceCount + 1>;

// The closed walks from each start label over flips k >= max(m, 0), for
// 0 <= m <= n... or m <= 0: closed[start - 1][k].  With `saturate`, the
// walks of m flips or more are one count, closed[start - 1][max(m, 0)],
// and no other entry is meaningful.  Only the numbers of flips that can
// still reach m are counted: k >= m - (cubes left).
template <class Count, class Add>
inline std::vector<Count> closed_walks(const std::vector<pull_row>& pulls, int n, int m,
                                       bool saturate, Add add) {
  const int least = std::max(m, 0);
  const int top = saturate ? least : n;
  const std::size_t side = static_cast<std::size_t>(n) + 2;  // k = -1 .. n
  std::vector<Count> closed(kFaceCount * (static_cast<std::size_t>(n) + 1), Count{});
  std::vector<Count> rows((kFaceCount + 1) * side);
  std::vector<Count> next((kFaceCount + 1) * side);
  for (label start = 1; start <= kFaceCount; ++start) {
    std::fill(rows.begin(), rows.end(), Count{});
    std::fill(next.begin(), next.end(), Count{});
    rows[static_cast<std::size_t>(start) * side + 1] = Count{1};
    int high = 0;
    for (int cube = 0; cube < n; ++cube) {
      const int low = static_cast<int>(std::max<std::int64_t>(0, std::int64_t{m} - (n - cube - 1)));
      const int new_high = std::min(high + 1, top);
      const bool bucket = saturate && high == top;  // a walk of m flips stays there
      const pull_row& from = pulls[static_cast<std::size_t>(cube)];
      for (label b = 1; b <= kFaceCount; ++b) {
        const Count* __restrict keep = &rows[static_cast<std::size_t>(b) * side + 1];
        const Count* __restrict flip = &rows[static_cast<std::size_t>(from[b]) * side + 1];
        Count* __restrict out = &next[static_cast<std::size_t>(b) * side + 1];
        for (int k = low; k <= new_high; ++k) out[k] = add(keep[k], flip[k - 1]);
        if (bucket) out[top] = add(out[top], flip[top]);
      }
      high = new_high;
      rows.swap(next);
    }
    const Count* back = &rows[static_cast<std::size_t>(start) * side + 1];
    std::copy(back, back + n + 1, &closed[static_cast<std::size_t>(start - 1) * (n + 1)]);
  }
  return closed;
}

}  // namespace

// The three arithmetics, built for one processor: closed_walks in each.
struct exposure_walks {
  std::vector<std::uint32_t> (*modulo_p)(const std::vector<pull_row>&, int n, int m, bool saturate);
  std::vector<std::uint64_t> (*both_primes)(const std::vector<pull_row>&, int n, int m,
                                            bool saturate);
  std::vector<std::uint64_t> (*wrapping)(const std::vector<pull_row>&, int n, int m, bool saturate);
};

// The loops built for any processor; for AVX-512, {nullptr, ...} where this
// program holds none.
exposure_walks portable_exposure_walks();
exposure_walks avx512_exposure_walks();

namespace {

// The three instantiations a build's unit defines.
template <class Count, class Add>
std::vector<Count> walks_in(const std::vector<pull_row>& pulls, int n, int m, bool saturate) {
  return closed_walks<Count>(pulls, n, m, saturate, Add{});
}
inline exposure_walks exposure_walks_of_this_build() {
  return {walks_in<std::uint32_t, modulo_p>, walks_in<std::uint64_t, modulo_both_primes>,
          walks_in<std::uint64_t, wrapping_64>};
}

}  // namespace

}  // namespace cubecases::internal
