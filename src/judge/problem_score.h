// What a program scores on a problem's groups: the points of the groups
// whose every case is AC.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "manifest.h"
#include "verdict.h"

namespace cubecases {

// Throws `failure` unless `groups` hold `case_count` cases between them,
// each at least one ("cubecases.json: group \"small\" holds no case").
void check_groups(const std::vector<case_group>& groups, std::size_t case_count);

// What one program got on one group.
struct group_result {
  verdict result = verdict::accepted;  // that of its first case not AC; AC when none
  bool complete = false;               // every case of it was run
  int accepted = 0;                    // its cases run that are AC
  int points = 0;                      // its points when complete and all AC, else 0
  // The index (in the set's cases) of its first case not AC, when it has one.
  std::optional<std::size_t> first_failed;
};

// What one program scored on a problem.
struct problem_score {
  std::vector<group_result> groups;  // as the problem's groups
  int score = 0;                     // the points of its groups
  int max_score = 0;                 // the points of every group
};

// Scores `verdicts`, a program's verdicts in case order, on `groups`, which
// check_groups has accepted.  There may be fewer verdicts than cases (a
// program stopped at its first failure): a group not run whole scores
// nothing.  The samples, like any group of 0 points, score nothing.
// Complexity: O(cases + groups).
problem_score score_on_groups(const std::vector<case_group>& groups,
                              const std::vector<verdict>& verdicts);

// As score_on_groups, with `verdicts` by case index, nothing for a case
// not run: a group with a case not run is not complete.
problem_score score_of_cases_run(const std::vector<case_group>& groups,
                                 const std::vector<std::optional<verdict>>& verdicts);

}  // namespace cubecases
