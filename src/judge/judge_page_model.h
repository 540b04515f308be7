// What the page of a judging shows (judge_page), made from what the
// judging found.
#pragma once

#include <string>
#include <vector>

#include "catching_cases.h"
#include "judge_page.h"
#include "judge_settings.h"
#include "judged_program.h"
#include "judged_set.h"
#include "problem_timing.h"

namespace cubecases {

// The page of the judging of `results` on `set`, started at `started`
// (UTC, ISO 8601), with what its cases catch (`catching`, of `results` in
// order) and the set's `strength` (nullptr when it was not measured): its title (the problem's title and name, else the set's folder),
// its limits and how the time limit was set (by the problem's `timing`,
// else by `settings`), each case linked relative to settings.html, which
// is given, and each program with its expectation, whether it met it and
// its runs.  Its texts are made valid UTF-8.  Complexity: O(cases x
// programs).
judge_page page_model_of(const judged_set& set, const std::vector<program_result>& results,
                         const problem_timing* timing, const judge_settings& settings,
                         const std::string& started, const catching_analysis& catching,
                         const set_strength* strength, bool interrupted);

}  // namespace cubecases
