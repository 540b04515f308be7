// The smallest exposing cases of the wrong ideas (docs/wrong-ideas.md) as
// case files, and a dot set of case files in a fake file system: what the
// tests of a set's strength measure.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "fake_file_system.h"

namespace cubecases::testing {

// The cubes of the smallest exposing cases (docs/wrong-ideas.md).
inline const char* const kPlain = "1 2 3 4 5 6";
inline const char* const kSwap = "2 1 3 4 5 6";
inline const char* const kMoved = "1 4 3 2 5 6";
inline const char* const kEnds = "6 2 3 4 5 1";

inline std::string case_text(int m, const std::vector<const char*>& cubes) {
  std::string text = std::to_string(cubes.size()) + " " + std::to_string(m) + "\n";
  for (const char* cube : cubes) text += std::string(cube) + "\n";
  return text;
}

inline std::string alike(int n, int m) { return case_text(m, std::vector<const char*>(n, kPlain)); }

// Puts `inputs` in memory as a dot set without a manifest (.1.in, ...);
// --strength reads the inputs only.
inline void add_set(fake_file_system& files, const std::vector<std::string>& inputs) {
  for (std::size_t at = 0; at < inputs.size(); ++at) {
    const std::string number = std::to_string(at + 1);
    files.memory["." + number + ".in"] = {inputs[at], ""};
    files.memory["." + number + ".out"] = {"0\n", ""};
  }
}

// The smallest exposing case of each idea (docs/wrong-ideas.md), by case
// number in kSmallest.
inline const std::vector<std::string> kSmallest = {
    alike(1, 0),                     // 1: more_than_m, five_start_labels, ...
    alike(1, -1),                    // 2: negative_m_gives_zero, suffix_indexed_by_m, at_most_m
    alike(2, 2),                     // 3: zero_when_m_reaches_n
    alike(2, 3),                     // 4: m_above_n_clamped
    alike(1, INT_MIN),               // 5: m_minus_one_wraps, unflipped_bound_wraps
    alike(1, 1),                     // 6: m_ignored (after case 3)
    alike(29, 0),                    // 7: no_modulus, the primes
    alike(29, 15),                   // 8: negative_difference
    alike(30, 0),                    // 9: int_sum_overflow
    alike(62, 0),                    // 10: reduced_only_at_end
    case_text(0, {kPlain, kMoved}),  // 11: the position pairs
    case_text(0, {kPlain, kSwap}),   // 12: opposite_sums_to_seven, first_cube_for_all, ...
    alike(2, 0),                     // 13: one_way_partners, last_cube_left_out, exactly_m
    case_text(0, {kEnds}),           // 14: label_as_position
    alike(177, 0),                   // 15: the costs at 2 s
};

}  // namespace cubecases::testing
