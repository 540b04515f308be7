// Which wrong ideas of the catalogue (wrong_ideas.h) a case exposes, and
// how many cases of a set expose each: what a setter asks of a problem's
// secret data.
#pragma once

#include <string>
#include <vector>

#include "cube.h"
#include "wrong_ideas.h"

namespace cubecases {

// exposed[i]: whether the case of these cube lines and least number of
// flips m exposes wrong_ideas().first[i] under `limits`.
// Constraints: kMinCubes <= lines.size() <= kMaxCubes (otherwise
// std::invalid_argument); each line an arrangement of 1 to 6.
// Complexity: that of idea_case and of each idea once, O(42 n^2) at worst
// (about 75 ms for 1009 cubes).
std::vector<bool> ideas_exposed_by(const std::vector<cube_line>& lines, int m,
                                   const idea_limits& limits);

// Whether some case within the problem's limits (kMaxCubes cubes at most)
// exposes `idea` under `limits`: every idea but a cost whose rule keeps
// the largest case within the limits (dense_table, under a memory limit of
// 141 MB or more).  Complexity: O(1).
bool is_catchable(const wrong_idea& idea, const idea_limits& limits);

// The catchable ideas a set's cases expose fewer than `times` times, with
// catches[i] the cases that expose wrong_ideas().first[i]: each with its
// number of exposing cases, in the catalogue's order.
struct idea_catches {
  const wrong_idea* idea;
  int cases;
};
std::vector<idea_catches> ideas_caught_fewer_than(const std::vector<int>& catches, int times,
                                                  const idea_limits& limits);

// "more_than_m (1), m_minus_one_wraps (0)": the ideas with their counts.
std::string idea_catches_text(const std::vector<idea_catches>& ideas);

}  // namespace cubecases
