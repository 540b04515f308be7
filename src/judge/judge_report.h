// The JSON report of a judging (--judge --report FILE), for scripts.
#pragma once

#include <string>
#include <vector>

#include "catching_cases.h"
#include "judged_program.h"
#include "judged_set.h"
#include "problem_timing.h"
#include "set_strength.h"
#include "verdict.h"

namespace cubecases {

// The report: the limits under `limits`; every program judged so far
// (`results`), each with its expected verdict and its verdict, the cases it
// ran (their verdicts, CPU and wall times and peak memory) and those that
// catch it (`catching`, of `results` in order), and the smallest set of
// cases that catches them all; the set's `strength` (null when it was not
// measured: nullptr), with the cases it names named as the runs' are.
// `interrupted` when the run was cut short.
// A problem's (`timing` given) names its cases by their input files, and
// adds how its time limit was set, its points and the programs' scores and
// groups.  Texts from outside are made valid UTF-8.  Complexity: O(cases x
// programs).
std::string report_text(const judge_limits& limits, const judged_set& set,
                        const std::vector<program_result>& results, const problem_timing* timing,
                        const catching_analysis& catching, const set_strength* strength,
                        bool interrupted);

}  // namespace cubecases
