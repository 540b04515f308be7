// --stress: random small cases, and large or extreme ones among them, run
// against a program, checked against the count, and the first failing one
// cut down to the smallest that still fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cube.h"
#include "failure.h"
#include "stress_draw.h"
#include "verdict.h"
#include "file_system.h"

namespace cubecases {

// What --stress runs: how many cases it draws, the most cubes of its small
// rows (the reaching shapes go past it), the seed of their draw and the
// limits of each run.
struct stress_settings {
  int tries = 1000;
  int max_n = 8;
  std::uint32_t seed = 0;
  judge_limits limits;
};

// --stress: runs `program` on settings.tries cases drawn by
// draw_stress_try from one std::mt19937 seeded with settings.seed, under
// the limits and verdicts of --judge.  At the first case that is not AC it
// prints a line (flushed at once), shrinks it (shrink_failing_case, with
// "not AC" as the failure), writes the smallest as stress-failure.in and
// its answer as stress-failure.ans in the current directory by
// write_file_staged, prints it with the program's verdict and output on
// it to `out`, and returns false.  With no failure, prints
// a summary and returns true.  Throws `failure` when the program cannot be
// started or a file cannot be written.
bool stress_program(const std::string& program, const stress_settings& settings, file_system& files,
                    std::FILE* out);

// For tests: the steps of stress_program that the tests check on their
// own.

// The text of its input file, as the generator writes one.
std::string stress_case_text(const stress_case& one);

// Its answer, by count_closed_flip_sets.  Constraint: 1 <= n <= kMaxCubes.
int stress_case_answer(const stress_case& one);

// Cuts `failing` down while `still_fails` says a smaller case fails too,
// in the order of fewer cubes, then m nearer an edge of -2 to n + 2 (the
// least and the greatest m, outside it, farther than any m inside), then
// fewer distinct cubes.  Its steps: halves, quarters, ... of the cubes
// removed, then every pair (side by side only, above 12 cubes), then each
// cube, each smaller row at every m (above 12 cubes, m kept, m as far
// from the upper edge, and m within 2 of an edge), then on up to 12 cubes
// rows of fewer cubes all one distinct cube, at m kept and as far below n
// as it was (a fault at m = n that no shorter row of the cubes drawn
// shows); m moved nearer an
// edge; one distinct cube made another, each way round, and the row made
// all one cube, at m no farther from an edge.  The first smaller case
// that fails is kept, and the steps start again, until none does; each
// case is tried once.  So the case kept is one that no step makes
// smaller, after O(n^2 x (n + 5)) calls a kept step on up to 12 cubes,
// O(n) above.  `runs` counts the calls of still_fails.
stress_case shrink_failing_case(stress_case failing,
                                const std::function<bool(const stress_case&)>& still_fails,
                                int& runs);

}  // namespace cubecases
