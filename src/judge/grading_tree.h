// A problem's grading tree, as a Kattis package's test data folders give
// it: data/, its sample and secret folders, the groups under secret, each
// with how its results are combined (its testdata.yaml: on_reject,
// accept_score, reject_score, range, grader_flags), and its cases in the
// judges' order.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "judged_set.h"

namespace cubecases {

// on_reject: what a folder does after a result that is not AC.
enum class reject_rule { stop, go_on };  // "break", "continue"

// How the default grader combines the verdicts of a folder's results.
enum class verdict_rule { worst_error, first_error, always_accept };

// How the default grader combines their scores.
enum class score_rule { sum, avg, min, max };

// A folder's grader_flags, as the default grader reads them: each word in
// turn, a later one of a kind replacing an earlier one, an unknown word
// ignored.
struct grader_flags {
  verdict_rule verdicts = verdict_rule::worst_error;  // also "no_errors"
  score_rule scores = score_rule::sum;
  bool ignore_sample = false;           // grade data/ on its last result alone, secret's
  bool accept_if_any_accepted = false;  // AC when one result is
};

// The flags `text` names ("first_error accept_if_any_accepted").
// Complexity: O(text size).
grader_flags grader_flags_of(std::string_view text);

// A folder's results, in the judges' order: a case of the set (its index
// in the set's cases) or a folder of the tree (its index in the tree).
struct grading_item {
  bool is_folder = false;
  std::size_t index = 0;
};

struct grading_folder {
  std::string path;  // "data", "data/secret/small"
  reject_rule on_reject = reject_rule::stop;
  double accept_score = 1;  // the score of a case that is AC ...
  double reject_score = 0;  // ... and of one that is not
  double range_min = -std::numeric_limits<double>::infinity();
  double range_max = std::numeric_limits<double>::infinity();
  grader_flags flags;
  std::vector<grading_item> items;  // by name, compared as byte strings
};

struct grading_tree {
  bool scoring = false;                 // a scoring problem: scores count
  std::vector<grading_folder> folders;  // folders[0] is data/, the root
};

// What a testdata.yaml says of grading, as its text; a key it leaves out is
// its parent folder's, else the default (break, 1, 0, "-inf +inf", none).
struct testdata_grading {
  std::optional<std::string> on_reject;
  std::optional<std::string> accept_score;
  std::optional<std::string> reject_score;
  std::optional<std::string> range;
  std::optional<std::string> grader_flags;
};

// A folder of test data: its path ("data/secret/small"; data/ holds the
// rest), what its testdata.yaml says, and the cases it holds, by file name
// ("01.in") and index in the set's cases.
struct test_data_folder {
  std::string path;
  testdata_grading grading;
  struct held_case {
    std::string name;
    std::size_t index = 0;
  };
  std::vector<held_case> cases;
};

// The tree of `folders` (every folder's parent among them, "data" first),
// each folder's keys inherited from its parent where it leaves them out,
// its items its cases and subfolders by name; `scoring` as the problem's
// type.  A number that does not read as one keeps the default.
// Complexity: O(f log f + c log c) for f folders and c cases.
grading_tree grading_tree_from(const std::vector<test_data_folder>& folders, bool scoring);

// The grading tree of the Kattis problem `set` (its groups in folders under
// data/): when its package was read from disk (set.package_read), with what
// its testdata.yaml files say, as the judges read them; else with the
// values cubecases writes for its plan: a scoring problem
// (its groups have points) grades data/ on secret alone (continue,
// ignore_sample), secret's groups by the first error and AC when one is
// (continue), the samples for nothing (continue, first_error, 0), and
// each group of P points as P when every case is AC (break, min); a
// pass-fail problem keeps every default (break, worst_error).  The one
// place the tree's values come from.  Complexity: as grading_tree_from.
grading_tree grading_tree_of(const judged_set& set);

}  // namespace cubecases
