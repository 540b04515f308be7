// The walks of a case counted in full, by start label, end label and number
// of flips, in each arithmetic that a wrong solution counts in: the table
// the catalogue of wrong ideas (wrong_ideas.h) sums in its own ways.  The
// right answer comes from closed_flip_count, which is far faster; this is
// the plain dynamic programming, kept whole.
#pragma once

#include <cstdint>
#include <vector>

#include "cube.h"

namespace cubecases {

// A label a walk cannot leave: a solution that maps a label to 0 (an unset
// slot of its partner table) loses that walk, which then ends nowhere.
inline constexpr label kLostLabel = 0;

// One count, as each arithmetic holds it.
struct walk_count {
  std::int32_t modulo_p = 0;             // modulo kModulus, as the answer
  std::int32_t modulo_998244353 = 0;     // modulo the primes a solution
  std::int32_t modulo_1000000009 = 0;    // may take for kModulus
  std::uint64_t modulo_2_to_the_64 = 0;  // never reduced: 64-bit wraparound
};

// table.at(a, b, k): the flip sets of k cubes that take a walk from label a
// to label b, for labels 1 to 6 and 0 <= k <= n.
class walk_table {
 public:
  // The walks across the n cubes of `partners` (partners[i]: cube i + 1).
  // Constraints: kMinCubes <= n <= kMaxCubes (otherwise
  // std::invalid_argument); each row maps the labels 1 to 6 to labels 1 to
  // 6.  Complexity: O(36 n^2) time, O(36 n) memory.
  walk_table(const partner_row* partners, int n);

  int cube_count() const { return n_; }
  const walk_count& at(label start, label end, int flips) const;

 private:
  int n_;
  std::vector<walk_count> counts_;  // [start - 1][end - 1][flips]
};

// closed[k], k = 0 .. n: the pairs (start label, flip set of k cubes) whose
// walk ends at its start, modulo kModulus, when a flip on cube i + 1 takes
// label x to maps[i][x].  maps[i][x] may be any label 1 to 6, or
// kLostLabel; maps[i][kLostLabel] is not read (a lost walk stays lost).
// For the readings of the cubes that differ from the right one.
// Constraints: kMinCubes <= n <= kMaxCubes (otherwise
// std::invalid_argument).  Complexity: O(42 n^2) time, O(7 n) memory.
std::vector<std::int32_t> closed_walks_modulo_p(const partner_row* maps, int n);

}  // namespace cubecases
