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
#include "idea_exposure_binomials.h"

namespace cubecases::internal {

// What closed_walks (below) gives: the walks of the start labels 1 to
// `starts` over flips k >= max(m, 0), for m <= n: back[start - 1][k]
// closed (at their start again) and to_six[start - 1][k] at label 6, each
// row n + 1 counts long.  Where every
// cube maps the labels one to one, the walks of each number of flips k end
// at label 6 from C(n, k) starts in all, so that start 6 follows from the
// other five.  With `saturate`, the walks of m flips or more are one count,
// at k = max(m, 0), and no other entry is meaningful.
template <class Count>
struct walk_ends {
  std::vector<Count> back;
  std::vector<Count> to_six;
};

namespace {

// The arithmetics the walks are counted in: x + y of two counts, and the
// four counts a pass of two cubes adds up, reduced once.
// The sum less the modulus, the modulus added back where that went below
// zero: no branch, so that the loops over the flip counts vectorise.  Four
// counts below a modulus M add up below 4 M, which fits (M < 2^30 in 32
// bits, M < 2^62 in 64): the unsigned least of the sum and the sum less
// 2 M (which wraps when the sum is smaller), then of that and it less M,
// is the sum modulo M.
template <class Count, Count kM>
Count reduced_from_four(Count sum) {
  sum = std::min<Count>(sum, sum - 2 * kM);
  return std::min<Count>(sum, sum - kM);
}
struct modulo_p {
  std::uint32_t operator()(std::uint32_t x, std::uint32_t y) const {
    const auto less = static_cast<std::int32_t>(x + y - kModulus);
    return static_cast<std::uint32_t>(less + (static_cast<std::int32_t>(kModulus) & (less >> 31)));
  }
  std::uint32_t four(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) const {
    return reduced_from_four<std::uint32_t, kModulus>(a + b + c + d);
  }
};
struct modulo_both_primes {
  std::uint64_t operator()(std::uint64_t x, std::uint64_t y) const {
    const auto less = static_cast<std::int64_t>(x + y - kBothPrimes);
    return static_cast<std::uint64_t>(less +
                                      (static_cast<std::int64_t>(kBothPrimes) & (less >> 63)));
  }
  std::uint64_t four(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) const {
    return reduced_from_four<std::uint64_t, kBothPrimes>(a + b + c + d);
  }
};
struct wrapping_64 {
  std::uint64_t operator()(std::uint64_t x, std::uint64_t y) const { return x + y; }
  std::uint64_t four(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) const {
    return a + b + c + d;
  }
};
static_assert(std::uint64_t{4} * kModulus < (std::uint64_t{1} << 32), "four counts fit 32 bits");
static_assert(kBothPrimes < (std::uint64_t{1} << 62), "four counts fit 64 bits");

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
      const Count* on_first = row(rows_, first[b]);
      const Count* on_second = row(rows_, second[b]);
      const Count* on_both = row(rows_, first[second[b]]);
      // The rows a flip brings walks from, one or two counts lower: a walk
      // lost (row 0, all zeros) adds nothing, so that its row is not read.
      const Count* from[3];
      int rows = 0;
      if (first[b] != 0) from[rows++] = on_first - 1;
      if (second[b] != 0) from[rows++] = on_second - 1;
      if (first[second[b]] != 0) from[rows++] = on_both - 2;
      Count* out = row(next_, b);
      add_rows(out, row(rows_, b), from, rows, low, high);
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
  // out[k] = keep[k] plus from[i][k] for the `rows` rows of `from`, for k =
  // low .. high.
  void add_rows(Count* __restrict out, const Count* __restrict keep, const Count* const* from,
                int rows, int low, int high) const {
    if (rows == 3) {
      const Count* __restrict a = from[0];
      const Count* __restrict b = from[1];
      const Count* __restrict c = from[2];
      for (int k = low; k <= high; ++k) out[k] = add_.four(keep[k], a[k], b[k], c[k]);
    } else if (rows == 2) {
      const Count* __restrict a = from[0];
      const Count* __restrict b = from[1];
      for (int k = low; k <= high; ++k) out[k] = add_.four(keep[k], a[k], b[k], Count{});
    } else if (rows == 1) {
      const Count* __restrict a = from[0];
      for (int k = low; k <= high; ++k) out[k] = add_(keep[k], a[k]);
    } else {
      for (int k = low; k <= high; ++k) out[k] = keep[k];
    }
  }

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

// The walks of `walks` into row start - 1 of `ends`, whose rows are `side`
// counts long.
template <class Count, class Walks>
void keep_ends(const Walks& walks, label start, std::size_t side, walk_ends<Count>& ends) {
  const std::size_t at = static_cast<std::size_t>(start - 1) * side;
  std::copy(walks.at(start), walks.at(start) + side, ends.back.data() + at);
  std::copy(walks.at(kFaceCount), walks.at(kFaceCount) + side, ends.to_six.data() + at);
}

// closed_walks into `ends`, and where `before_last` is not null the same
// walks after the first n - 1 cubes into it (for n >= 2 and no
// saturation), counted only over the flip counts that can still reach m
// over all n cubes: k >= max(m - 1, 0).  Each holds 6 rows of n + 1 zeros
// before the call (made by the caller, so that no member of std::vector is
// built here: see exposure_walks).
template <class Count, class Add>
inline void closed_walks(const std::vector<pull_row>& pulls, int n, int m, bool saturate,
                         int starts, walk_ends<Count>& ends, walk_ends<Count>* before_last,
                         Add add) {
  const int top = saturate ? std::max(m, 0) : n;
  // Cubes two a pass up to the last one (or, for the walks before it, the
  // last two) taken alone.
  const int paired = before_last != nullptr ? n - 1 - (n - 1) % 2 : n;
  for (label start = 1; start <= starts; ++start) {
    walk_rows<Count, Add> walks(n, m, top, start, add);
    int cube = 0;
    for (; cube + 1 < paired; cube += 2) {
      walks.two_cubes(cube, pulls[static_cast<std::size_t>(cube)],
                      pulls[static_cast<std::size_t>(cube) + 1]);
    }
    for (; cube < n; ++cube) {
      if (before_last != nullptr && cube == n - 1) {
        keep_ends(walks, start, static_cast<std::size_t>(n) + 1, *before_last);
      }
      walks.one_cube(cube, pulls[static_cast<std::size_t>(cube)]);
    }
    keep_ends(walks, start, static_cast<std::size_t>(n) + 1, ends);
  }
}

}  // namespace

// The three arithmetics, built for one processor: closed_walks in each.
// Only the walks modulo p are ever asked for the walks before the last
// cube.  The AVX-512 build must build no inline function that the other
// units build too (the linker keeps one copy, which might be the one for
// AVX-512): the caller makes and frees every walk_ends.
template <class Count>
using walks_loop = void (*)(const std::vector<pull_row>&, int n, int m, bool saturate, int starts,
                            walk_ends<Count>& ends, walk_ends<Count>* before_last);
struct exposure_walks {
  walks_loop<std::uint32_t> modulo_p;
  walks_loop<std::uint64_t> both_primes;
  walks_loop<std::uint64_t> wrapping;
};

// The loops built for any processor; for AVX-512, {nullptr, ...} where this
// program holds none.
exposure_walks portable_exposure_walks();
exposure_walks avx512_exposure_walks();

namespace {

// The three instantiations a build's unit defines.
template <class Count, class Add>
void walks_in(const std::vector<pull_row>& pulls, int n, int m, bool saturate, int starts,
              walk_ends<Count>& ends, walk_ends<Count>* before_last) {
  closed_walks<Count>(pulls, n, m, saturate, starts, ends, before_last, Add{});
}
inline exposure_walks exposure_walks_of_this_build() {
  return {walks_in<std::uint32_t, modulo_p>, walks_in<std::uint64_t, modulo_both_primes>,
          walks_in<std::uint64_t, wrapping_64>};
}

}  // namespace

}  // namespace cubecases::internal
