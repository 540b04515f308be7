// What a program scores on a problem's groups, and what it is expected to
// score: from the folders of its path (accepted/, partially_accepted/,
// wrong_answer/, ...) and an expected score it carries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "judge.h"
#include "manifest.h"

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

// What a program is expected to get on a problem.
struct program_expectation {
  // The verdict its folders give (AC for accepted/, partially_accepted/
  // and a path without a verdict folder).
  verdict expected = verdict::accepted;
  bool partial = false;  // partially_accepted/: a score above 0 and below the most
  std::optional<int> score;  // the score it says it gets, when it says one
};

// The directories of `path`, in order ('/' or '\\' between them); the last
// part, the program's own name, is not one.
std::vector<std::string_view> folders_of(std::string_view path);

// The verdict a folder of that name expects ("wrong_answer": WA), when it
// is one of the verdict folders.
std::optional<verdict> verdict_of_folder(std::string_view folder);

// The expectation the folders of `program` give: the last of accepted,
// partially_accepted, wrong_answer, time_limit_exceeded,
// memory_limit_exceeded and run_time_error among them; AC when none is.
program_expectation expectation_of_folders(const std::string& program);

// The expected score in `text`: the number after the first
// "@EXPECTED_SCORE:" (or "@EXPECTED_SCORE@:", as Kattis' problem format
// writes it) and spaces or tabs; with `bare_number_allowed`, also a text
// that is only a number with white space around it.  Nothing when `text`
// holds no marker.  Throws `failure` ("<where>: @EXPECTED_SCORE: not
// followed by a whole number") when the marker is not followed by a whole
// number of 0 to 1000000000.  Complexity: O(text size).
std::optional<int> expected_score_in(std::string_view text, bool bare_number_allowed,
                                     const std::string& where);

// The expected score of `program`: that of the file `program`.expected
// when there is one (a program built from a source carries none of it),
// else the one in the first 64 KB of the program itself (a script, or a
// source given as a program; one that cannot be read says nothing).
// Throws `failure` as expected_score_in does, or when `program`.expected
// cannot be read.
std::optional<int> expected_score_of(file_system& files, const std::string& program);

// Whether a program with verdicts `cases` on the set's cases, named
// `names` (as many), that scored `scored` meets `expected`.  With an
// expected score its total must equal it; for accepted/ (or no verdict
// folder) and partially_accepted/ that is all it must do.  Otherwise
// partially_accepted/ needs a score above 0 and below the most, accepted/
// every case AC, and the other folders what meets_expectation says.  When
// it does not, `why` says so ("expected score 30, got 70/100").
// Complexity: O(cases).
bool meets_problem_expectation(const program_expectation& expected, const problem_score& scored,
                               const std::vector<verdict>& cases,
                               const std::vector<std::string>& names, std::string& why);

}  // namespace cubecases
