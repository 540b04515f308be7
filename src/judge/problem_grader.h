// The default grader of Kattis' checker over a problem's grading tree: a
// program's case verdicts combined, folder by folder, into the verdict and
// score of each folder and of the whole problem.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "grading_tree.h"
#include "verdict.h"

namespace cubecases {

// What a folder of the tree got.
struct folder_grade {
  bool graded = false;  // false when none of its cases was run
  verdict result = verdict::accepted;
  double score = 0;  // its score in a scoring problem; 0 otherwise
  // The case (index in the set's cases) its verdict comes from, when it is
  // not AC: the result the grader picked, followed down to a case.
  std::optional<std::size_t> deciding_case;
};

struct problem_grade {
  std::vector<folder_grade> folders;  // as the tree's; folders[0] the whole problem's
  const folder_grade& problem() const { return folders[0]; }
};

// Grades `cases`, a program's verdicts by the set's case index (nothing
// for a case not run), over `tree` as the default grader does: each
// folder takes its items' results in order, a case's scored its
// accept_score when AC and its reject_score when not, and stops after one
// that is not AC when its on_reject is break; a case not run and a folder
// with no case run give no result.  Its verdict is AC when
// accept_if_any_accepted and one result is AC, else by its verdict rule
// (worst_error: the first of RE, MLE, TLE, WA that is among them; MLE
// standing where problemtools puts it), on its last result alone with
// ignore_sample; its score the sum, average, least or most of theirs.
// Complexity: O(cases + folders).
problem_grade grade_on_tree(const grading_tree& tree,
                            const std::vector<std::optional<verdict>>& cases);

// Whether the grader, given the verdicts `cases` of the cases before
// `target` in the judges' order, comes to the case `target` (index in the
// set's cases): not when a folder on its way was left at an earlier result
// that is not AC (on_reject: break).  Complexity: O(cases + folders).
bool grader_reaches(const grading_tree& tree, const std::vector<std::optional<verdict>>& cases,
                    std::size_t target);

}  // namespace cubecases
