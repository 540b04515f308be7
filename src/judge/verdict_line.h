// A program's verdicts in one compact line, a letter a case, as a setter
// reads a judging at a glance (BAPCtools' `bt run` prints the same).
#pragma once

#include <string>
#include <vector>

#include "judged_program.h"
#include "judged_set.h"
#include "verdict.h"

namespace cubecases {

// The letter of `result`: 'A' (AC), 'W' (WA), 'T' (TLE), 'M' (MLE), 'R' (RE).
char verdict_letter(verdict result);

// The verdicts of `result` on the cases of `set`, in judging order, a
// letter a case (verdict_letter; '-' for a case not run, also one past
// the runs when the program stopped early); a sample's letter in lower
// case; in a problem, the groups apart, one space between two groups:
// "aw AAAAAAAAAA WW".  Complexity: O(cases).
std::string verdict_line(const program_result& result, const judged_set& set);

// The verdict lines of `results`, each the program's name filled out with
// spaces to the width of the longest (at least that of "program", so that
// they line up with the table of verdict counts), two spaces and its
// verdict_line.
std::vector<std::string> verdict_lines(const std::vector<program_result>& results,
                                       const judged_set& set);

}  // namespace cubecases
