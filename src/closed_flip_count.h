// The answer of a case: how many flip sets bring a walk back to its start.
#pragma once

#include "cubecases_types.h"

namespace cubecases {

// The number, modulo kModulus, of pairs (a, S) where a is a starting label
// 1 to 6 and S a set of at least m cubes, such that a walk that starts at a
// and, taking the cubes 1 to n in order, replaces its label by its partner on
// each cube of S, ends at a again.  Any m <= 0 means no least number; any
// m > n gives 0.
//
// partners[i] is the partner row of cube i + 1.
// Constraints: kMinCubes <= n <= kMaxCubes (otherwise std::invalid_argument);
// each of the n rows pairs the six labels (no label is its own partner, the
// partner of a partner is the label itself).
// Complexity: O(36 n min(m, n - m + 1)) time and about 290 KB of stack;
// no allocation.  Pure: the result depends on the arguments alone.
int count_closed_flip_sets(const partner_row* partners, int n, int m);

namespace internal {

// Which move of the walk a counter follows.
enum class counted_move { flip, keep };

// Closed walks split by how often they made the counted move: `at_cap`
// counts those with at least `cap` such moves, `below_cap` the others.
struct split_count {
  int below_cap;
  int at_cap;
};

// Counts the closed walks over the n cubes with a counter of `counted`
// moves that saturates at cap.  Constraints: 1 <= n <= kMaxCubes,
// 0 <= cap <= n + 1.  Complexity: O(36 n min(n, cap)).
split_count count_by_capped_moves(const partner_row* partners, int n,
                                  counted_move counted, int cap);

}  // namespace internal
}  // namespace cubecases
