/*
 * Walks the verdicts once, in case order, giving each group the next case_count of them and its
 * points whole or not at all. Groups are told apart by position alone, so check_groups must have
 * accepted them before anything is scored.
 */
#include "problem_score.h"

#include <string>

#include "failure.h"

namespace cubecases {

void check_groups(const std::vector<case_group>& groups, std::size_t case_count) {
  std::size_t held = 0;
  for (const case_group& group : groups) {
    // This must come before the cast below, which would turn a negative count into a huge size.
    if (group.case_count < 1) {
      throw failure(std::string(kManifestName) + ": group \"" + group.name + "\" holds no case");
    }
    held += static_cast<std::size_t>(group.case_count);
  }
  if (held != case_count) {
    throw failure(std::string(kManifestName) + ": the groups hold " + std::to_string(held) +
                  " cases, the set " + std::to_string(case_count));
  }
}

problem_score score_on_groups(const std::vector<case_group>& groups,
                              const std::vector<verdict>& verdicts) {
  return score_of_cases_run(groups,
                            std::vector<std::optional<verdict>>(verdicts.begin(), verdicts.end()));
}

problem_score score_of_cases_run(const std::vector<case_group>& groups,
                                 const std::vector<std::optional<verdict>>& verdicts) {
  problem_score scored;
  std::size_t begin = 0;
  for (const case_group& group : groups) {
    const std::size_t end = begin + static_cast<std::size_t>(group.case_count);
    group_result result;
    // With groups of 2 and 3 cases and 4 verdicts, the second group ends at 5, so it is
    // incomplete.
    result.complete = verdicts.size() >= end;
    for (std::size_t at = begin; at < end && at < verdicts.size(); ++at) {
      if (!verdicts[at]) {
        result.complete = false;
      } else if (*verdicts[at] == verdict::accepted) {
        ++result.accepted;
      } else if (!result.first_failed) {
        // Later failures change nothing, so the index and the verdict stay those of one case.
        result.first_failed = at;
        result.result = *verdicts[at];
      }
    }
    if (result.complete && !result.first_failed) result.points = group.points;
    scored.score += result.points;
    scored.max_score += group.points;
    scored.groups.push_back(result);
    begin = end;
  }
  return scored;
}

}  // namespace cubecases
