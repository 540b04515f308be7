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
// Complexity: O(36 max(m, 1) (n - m + 1)) time for 0 <= m <= n, at most
// 9 n^2 (m = n / 2); about 290 KB of stack, no allocation.
// Pure: the result depends on the arguments alone.
int count_closed_flip_sets(const partner_row* partners, int n, int m);

namespace internal {

// count_closed_flip_sets for 0 <= least_flips <= n, without checks.
int count_with_least_flips(const partner_row* partners, int n, int least_flips);

}  // namespace internal
}  // namespace cubecases
