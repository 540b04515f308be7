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

// The walks of one start label across the cubes, rows[b][k] at label b
// after k flips (k = -2 and -1 are rows of zeros), counted only over the
// numbers of flips that can still reach m: k >= m - (cubes left).  With a
// top below n, the walks of top flips or more are one count there.
template <class Count, class Add>
class walk_rows {
 public:
  walk_rows(int n, int m, int top, label start, Add add)
      : n_(n),
        m_(m),
        top_(top),
        side_(static_cast<std::size_t>(n) + 3),
        add_(add),
        rows_((kFaceCount + 1) * side_),
        next_((kFaceCount + 1) * side_) {
    rows_[static_cast<std::size_t>(start) * side_ + 2] = Count{1};
  }

  // Cube `cube`, flipped by `from` (from[b]: the label a flip takes to b).
  void one_cube(int cube, const pull_row& from) {
    const int low = least_after(cube + 1);
    const int high = std::min(high_ + 1, top_);
    for (label b = 1; b <= kFaceCount; ++b) {
      const Count* __restrict keep = row(rows_, b);
      const Count* __restrict flip = row(rows_, from[b]);
      Count* __restrict out = row(next_, b);
      for (int k = low; k <= high; ++k) out[k] = add_(keep[k], flip[k - 1]);
      if (high == top_ && top_ < n_) out[top_] = add_(out[top_], flip[top_]);
    }
    finish(high);
  }

  // Cubes `cube` and cube + 1 in one pass over the counts: a walk ends at b
  // unflipped, flipped on either cube, or on both.
  void two_cubes(int cube, const pull_row& first, const pull_row& second) {
    const int low = least_after(cube + 2);
    const int high = std::min(high_ + 2, top_);
    for (label b = 1; b <= kFaceCount; ++b) {
      const Count* __restrict keep = row(rows_, b);
      const Count* __restrict on_first = row(rows_, first[b]);
      const Count* __restrict on_second = row(rows_, second[b]);
      const Count* __restrict on_both = row(rows_, first[second[b]]);
      Count* __restrict out = row(next_, b);
      for (int k = low; k <= high; ++k) {
        out[k] = add_(add_(keep[k], on_both[k - 2]), add_(on_first[k - 1], on_second[k - 1]));
      }
      if (high == top_ && top_ < n_) {  // what reaches top flips or more stays there
        const Count more =
            add_(add_(on_first[top_], on_second[top_]), add_(on_both[top_], on_both[top_ - 1]));
        out[top_] = add_(out[top_], more);
      }
    }
    finish(high);
  }

  const Count* at(label b) const { return row(rows_, b); }

 private:
  int least_after(int cubes) const {
    return static_cast<int>(std::max<std::int64_t>(0, std::int64_t{m_} - (n_ - cubes)));
  }
  Count* row(std::vector<Count>& of, label b) const {
    return &of[static_cast<std::size_t>(b) * side_ + 2];
  }
  const Count* row(const std::vector<Count>& of, label b) const {
    return &of[static_cast<std::size_t>(b) * side_ + 2];
  }
  void finish(int high) {
    high_ = high;
    rows_.swap(next_);
  }

  int n_;
  int m_;
  int top_;
  std::size_t side_;
  Add add_;
  std::vector<Count> rows_;
  std::vector<Count> next_;
  int high_ = 0;
};

// The closed walks from each start label over flips k >= max(m, 0), for
// m <= n: closed[start - 1][k].  With `saturate`, the walks of m flips or
// more are one count, closed[start - 1][max(m, 0)], and no other entry is
// meaningful.
template <class Count, class Add>
inline std::vector<Count> closed_walks(const std::vector<pull_row>& pulls, int n, int m,
                                       bool saturate, Add add) {
  const int top = saturate ? std::max(m, 0) : n;
  std::vector<Count> closed(kFaceCount * (static_cast<std::size_t>(n) + 1), Count{});
  for (label start = 1; start <= kFaceCount; ++start) {
    walk_rows<Count, Add> walks(n, m, top, start, add);
    int cube = 0;
    for (; cube + 1 < n; cube += 2) {
      walks.two_cubes(cube, pulls[static_cast<std::size_t>(cube)],
                      pulls[static_cast<std::size_t>(cube) + 1]);
    }
    if (cube < n) walks.one_cube(cube, pulls[static_cast<std::size_t>(cube)]);
    const Count* back = walks.at(start);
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
