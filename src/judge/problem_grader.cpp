/*
 * Grades a program by walking the folder tree depth first from folder 0, each folder turning its
 * items' results into one verdict and score that its parent then takes as a single result. The
 * same walk answers two questions: without a target it fills in the grades, and with one it stops
 * as soon as it arrives at that case. Grades are stored by folder index, and a subfolder's must be
 * complete before its parent reads it. A folder that yields no result stays ungraded and is passed
 * over by its parent.
 */
#include "problem_grader.h"

#include <algorithm>
#include <numeric>

namespace cubecases {
namespace {

// The rank of a verdict for worst_error: problemtools' order, JE, IF,
// RTE, MLE, TLE, OLE, WA, PE, AC, of those a run here can get.
int error_rank(verdict result) {
  // A lower rank is a worse error, and AC ranks last.
  switch (result) {
    case verdict::run_time_error: return 0;
    case verdict::memory_limit_exceeded: return 1;
    case verdict::time_limit_exceeded: return 2;
    case verdict::wrong_answer: return 3;
    case verdict::accepted: return 4;
  }
  return 4;
}

// One result a folder takes: its verdict and score and the case behind it.
struct item_result {
  verdict result = verdict::accepted;
  double score = 0;
  std::optional<std::size_t> deciding_case;
};

// The walk of the grader over the tree, down to `target` when it is given.
class grader_walk {
 public:
  grader_walk(const grading_tree& tree, const std::vector<std::optional<verdict>>& cases,
              std::optional<std::size_t> target)
      : tree_(tree), cases_(cases), target_(target), grades_(tree.folders.size()) {}

  // Grades the folder `at`; true when it came to the target on the way.
  bool walk(std::size_t at) {
    const grading_folder& folder = tree_.folders[at];
    std::vector<item_result> results;
    for (const grading_item& item : folder.items) {
      item_result result;
      if (item.is_folder) {
        // Reaching the target ends the walk at every level at once, leaving the folders above
        // ungraded.
        if (walk(item.index)) return true;
        const folder_grade& sub = grades_[item.index];
        // An ungraded subfolder adds no result at all, rather than an AC of score 0 that would
        // pull down an average or a minimum.
        if (!sub.graded) continue;
        result = {sub.result, sub.score, sub.deciding_case};
      } else {
        // This comes before the verdict is looked up, so the target needs no verdict of its own.
        if (target_ && item.index == *target_) return true;
        if (item.index >= cases_.size() || !cases_[item.index]) continue;
        const verdict got = *cases_[item.index];
        const bool accepted = got == verdict::accepted;
        result = {got, accepted ? folder.accept_score : folder.reject_score,
                  accepted ? std::nullopt : std::optional<std::size_t>(item.index)};
      }
      results.push_back(result);
      // The failing result is added before the break, so it still counts in the verdict and score.
      // Only this folder is left: the parent goes on unless its own rule stops it too.
      if (result.result != verdict::accepted && folder.on_reject == reject_rule::stop) break;
    }
    if (!results.empty()) grades_[at] = combined(folder, results);
    return false;
  }

  // Moves the grades out, so the walk cannot be used again afterwards.
  problem_grade grade() && { return {std::move(grades_)}; }

 private:
  folder_grade combined(const grading_folder& folder, std::vector<item_result> results) const {
    // Keeps the last result only, which needs at least one; `walk` calls this with a non-empty
    // list. It must come before `picked` points into the vector, as erasing would leave that
    // pointer dangling.
    if (folder.flags.ignore_sample) results.erase(results.begin(), results.end() - 1);
    folder_grade grade;
    grade.graded = true;
    const auto is_accepted = [](const item_result& r) { return r.result == verdict::accepted; };
    const item_result* picked = nullptr;
    if (folder.flags.accept_if_any_accepted &&
        std::any_of(results.begin(), results.end(), is_accepted)) {
      // No picked result means the grade keeps its default AC and no deciding case.
      picked = nullptr;
    } else if (folder.flags.verdicts == verdict_rule::first_error) {
      const auto found = std::find_if_not(results.begin(), results.end(), is_accepted);
      if (found != results.end()) picked = &*found;
    } else if (folder.flags.verdicts == verdict_rule::worst_error) {
      for (const item_result& result : results) {
        if (is_accepted(result)) continue;
        // Equal ranks keep the earlier result: of WA, TLE, TLE, the first TLE replaces WA (2 < 3)
        // and the second changes nothing.
        if (!picked || error_rank(result.result) < error_rank(picked->result)) picked = &result;
      }
    }
    if (picked) {
      grade.result = picked->result;
      grade.deciding_case = picked->deciding_case;
    }
    // The score follows its own rule whatever the verdict, so a folder that is not AC can still
    // score.
    if (tree_.scoring) grade.score = score_of(folder.flags.scores, results);
    return grade;
  }

  // Scores of 10, 0 and 20 give a sum of 30, an average of 10, a minimum of 0 and a maximum of 20.
  // All but the sum need a non-empty list.
  static double score_of(score_rule rule, const std::vector<item_result>& results) {
    std::vector<double> scores;
    for (const item_result& result : results) scores.push_back(result.score);
    switch (rule) {
      case score_rule::sum: return std::accumulate(scores.begin(), scores.end(), 0.0);
      case score_rule::avg:
        return std::accumulate(scores.begin(), scores.end(), 0.0) /
               static_cast<double>(scores.size());
      case score_rule::min: return *std::min_element(scores.begin(), scores.end());
      case score_rule::max: return *std::max_element(scores.begin(), scores.end());
    }
    return 0;
  }

  const grading_tree& tree_;
  const std::vector<std::optional<verdict>>& cases_;
  std::optional<std::size_t> target_;
  std::vector<folder_grade> grades_;
};

}  // namespace

problem_grade grade_on_tree(const grading_tree& tree,
                            const std::vector<std::optional<verdict>>& cases) {
  grader_walk walk(tree, cases, std::nullopt);
  if (!tree.folders.empty()) walk.walk(0);
  return std::move(walk).grade();
}

bool grader_reaches(const grading_tree& tree, const std::vector<std::optional<verdict>>& cases,
                    std::size_t target) {
  grader_walk walk(tree, cases, target);
  // A walk that ends without meeting the target, because a folder was left early or the tree does
  // not hold it, gives false.
  return !tree.folders.empty() && walk.walk(0);
}

}  // namespace cubecases
