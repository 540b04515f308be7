// Slow, obviously right counts of closed flip sets, to check the fast one.
#pragma once

#include <cstdint>
#include <vector>

#include "cube.h"

namespace cubecases::reference {

// Tries every set of flipped cubes and every starting label.
// Constraint: n <= 20.  Complexity: O(6 n 2^n).
inline int brute_force_count(const std::vector<partner_row>& partners, int m) {
  const int n = static_cast<int>(partners.size());
  std::int64_t total = 0;
  for (std::uint32_t flips = 0; flips < (1u << n); ++flips) {
    int flip_count = 0;
    for (int cube = 0; cube < n; ++cube) flip_count += (flips >> cube) & 1;
    if (flip_count < m) continue;
    for (label start = 1; start <= kFaceCount; ++start) {
      label here = start;
      for (int cube = 0; cube < n; ++cube) {
        if ((flips >> cube) & 1) here = partners[cube][here];
      }
      if (here == start) ++total;
    }
  }
  return static_cast<int>(total % kModulus);
}

namespace internal {

struct memoised_walks {
  const std::vector<partner_row>& partners;
  int n;
  int m;
  std::size_t side;
  std::vector<int> memo;

  int ways(label a, label b, int cube, int flips) {
    if (cube == n) return (b == a && flips >= m) ? 1 : 0;
    int& slot =
        memo[((static_cast<std::size_t>(a - 1) * kFaceCount + static_cast<std::size_t>(b - 1)) *
                  side +
              static_cast<std::size_t>(cube)) *
                 side +
             static_cast<std::size_t>(flips)];
    if (slot >= 0) return slot;
    const int kept = ways(a, b, cube + 1, flips);
    const int flipped = ways(a, partners[cube][b], cube + 1, flips + 1);
    slot = (kept + flipped) % kModulus;
    return slot;
  }
};

}  // namespace internal

// The memoised recursion of the definition: ways(a, b, cube, flips) counts
// the flip choices on the cubes from `cube` on for a walk from a that stands
// at b having made `flips` flips, ending at a with at least m flips.
// Complexity: O(36 n^2) time and memory.
inline int memoised_count(const std::vector<partner_row>& partners, int m) {
  const int n = static_cast<int>(partners.size());
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  internal::memoised_walks walks{partners, n, m, side,
                                 std::vector<int>(kFaceCount * kFaceCount * side * side, -1)};
  int total = 0;
  for (label start = 1; start <= kFaceCount; ++start) {
    total = (total + walks.ways(start, start, 0, 0)) % kModulus;
  }
  return total;
}

// The plain dynamic programming of the definition, every flip count apart:
// closed[k] is the number of pairs (start label, flip set of k cubes) whose
// walk ends at its start.  Complexity: O(36 n^2) time, O(36 n) memory.
inline std::vector<int> closed_by_flip_count(const std::vector<partner_row>& partners) {
  const int n = static_cast<int>(partners.size());
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  std::vector<int> closed(side, 0);
  for (label start = 1; start <= kFaceCount; ++start) {
    // walks[b * side + k]: flip sets of k of the cubes so far taking start to b.
    std::vector<int> walks(kFaceCount * side, 0);
    walks[static_cast<std::size_t>(start - 1) * side] = 1;
    for (int cube = 0; cube < n; ++cube) {
      std::vector<int> next(kFaceCount * side, 0);
      for (label b = 1; b <= kFaceCount; ++b) {
        const std::size_t from = static_cast<std::size_t>(b - 1) * side;
        const std::size_t to = static_cast<std::size_t>(partners[cube][b] - 1) * side;
        for (std::size_t k = 0; k <= static_cast<std::size_t>(cube); ++k) {
          next[from + k] = (next[from + k] + walks[from + k]) % kModulus;
          next[to + k + 1] = (next[to + k + 1] + walks[from + k]) % kModulus;
        }
      }
      walks.swap(next);
    }
    const std::size_t back = static_cast<std::size_t>(start - 1) * side;
    for (std::size_t k = 0; k < side; ++k) closed[k] = (closed[k] + walks[back + k]) % kModulus;
  }
  return closed;
}

// The answer for m from closed_by_flip_count: the sum of closed[k], k >= m.
inline int sum_from(const std::vector<int>& closed, int m) {
  std::int64_t total = 0;
  for (int k = m < 0 ? 0 : m; k < static_cast<int>(closed.size()); ++k) total += closed[k];
  return static_cast<int>(total % kModulus);
}

}  // namespace cubecases::reference
