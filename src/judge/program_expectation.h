// What a program is expected to get on a set: from the folders of its path
// (accepted/, partially_accepted/, wrong_answer/, ...) and, on a problem,
// an expected score it carries; and whether its verdicts meet that.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "problem_score.h"
#include "verdict.h"

namespace cubecases {

// The verdict a program is expected to get on some case, from the folders
// of its path: the last of "accepted", "wrong_answer",
// "time_limit_exceeded", "memory_limit_exceeded", "run_time_error" among
// its directories ('/' or '\\' between them); AC when there is none.
verdict expected_verdict_of(const std::string& program);

// Whether the verdicts of a program's cases (in case order; `numbers`
// their case numbers, as many) meet what `expected` says: AC on every case
// for AC; otherwise the expected verdict on one case at least and nothing
// but it or AC on the others.  MLE counts as RE where RE is expected, as
// Kattis files memory hogs under run_time_error.  When they do not, `why`
// says so ("expected TLE on a case and AC elsewhere, got WA on case 3").
// Complexity: O(cases).
bool meets_expectation(verdict expected, const std::vector<verdict>& cases,
                       const std::vector<int>& numbers, std::string& why);

// The same with the cases named by `names` ("got WA on data/secret/03.in").
bool meets_expectation(verdict expected, const std::vector<verdict>& cases,
                       const std::vector<std::string>& names, std::string& why);

// What a program is expected to get on a problem.
struct program_expectation {
  // The verdict its folders give (AC for accepted/, partially_accepted/
  // and a path without a verdict folder).
  verdict expected = verdict::accepted;
  bool partial = false;      // partially_accepted/: a score above 0 and below the most
  std::optional<int> score;  // the score it says it gets, when it says one
};

// Whether a program is expected to be accepted in full: one of those a
// problem's time limit is found from.
bool expected_accepted(const program_expectation& expected);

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

// What Kattis' checker sees of a program on a package: the verdict and
// score of the whole problem, as its grader combined the cases'.
struct package_result {
  verdict result = verdict::accepted;  // MLE stands for the RTE it is there
  double score = 0;
  bool scoring = false;  // a scoring problem, with scores up to max_score
  double max_score = 0;
  std::string deciding_case;  // the case its verdict comes from, when not AC
};

// Whether `got` meets `expected` as Kattis' checker (verifyproblem) checks
// a submission of a legacy package against its folder: accepted/ (or no
// verdict folder) AC with the full score, partially_accepted/ AC below it
// (in a scoring problem), wrong_answer/ WA, time_limit_exceeded/ TLE,
// run_time_error/ RE or MLE, memory_limit_exceeded/ MLE.  With an expected
// score the score must equal it, and for accepted/ and
// partially_accepted/ that is all.  Else `why` says, in the checker's
// terms, where the program belongs ("earns 30 of 100: a scoring package
// wants it in partially_accepted/").
bool meets_package_expectation(const program_expectation& expected, const package_result& got,
                               std::string& why);

}  // namespace cubecases
