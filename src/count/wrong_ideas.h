// A catalogue of the wrong ideas contestants send for this problem, each a
// small rule beside the right count, so that a setter can ask whether a
// test set fails every one of them.  docs/wrong-ideas.md describes each
// idea and the smallest case that exposes it.
//
//   const idea_case c(lines, n, m);   // the walk table, counted once a case
//   for (const wrong_idea& idea : wrong_ideas()) {
//     const idea_outcome outcome = run_wrong_idea(idea, c, limits);
//     if (is_exposed(outcome, right_answer)) ...   // the case fails the idea
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cube.h"
#include "walk_table.h"

namespace cubecases {

// Where in the problem the contestant slipped.
enum class idea_kind {
  bound,    // the least number of flips m
  modulus,  // the arithmetic of the answer
  cubes,    // the reading of the cube lines
  walk,     // what is counted: start labels, ends, flip sets
  cost,     // a right count that is too slow or too large
};
inline constexpr idea_kind kIdeaKinds[] = {idea_kind::bound, idea_kind::modulus, idea_kind::cubes,
                                           idea_kind::walk, idea_kind::cost};

// "bound", "modulus", "cubes", "walk" or "cost".
const char* idea_kind_name(idea_kind kind);

// What a solution built on an idea does with a case.
enum class idea_result {
  answer,                 // it prints idea_outcome::answer
  out_of_bounds,          // it reads outside its table: a crash or any answer
  time_limit_exceeded,    // its steps take longer than the time limit
  memory_limit_exceeded,  // its table is larger than the memory limit
};

// "answer", "out of bounds", "time limit exceeded" or "memory limit
// exceeded".
const char* idea_result_name(idea_result result);

struct idea_outcome {
  idea_result result = idea_result::answer;
  std::int64_t answer = 0;  // what it prints, when result is answer
};

// Whether the outcome fails the solution: it does not print the right
// answer.
inline bool is_exposed(const idea_outcome& outcome, int right_answer) {
  return outcome.result != idea_result::answer || outcome.answer != right_answer;
}

// The limits the ideas about cost are judged against.  A solution's steps
// take steps / steps_per_second seconds; its table, resident in full, takes
// its bytes (the stack may grow to the memory limit, as under --judge).
struct idea_limits {
  double time_limit_seconds = 2;
  std::int64_t memory_limit_bytes = std::int64_t{1024} << 20;  // 1024 MB, as --memory-limit
  double steps_per_second = 1e8;
};

// A case as the ideas read it: its cube lines (some ideas misread them),
// its least number of flips, and the walks of its cubes read right, which
// the ideas that only sum them differently share.
struct idea_case {
  // Constraints: kMinCubes <= n <= kMaxCubes (otherwise
  // std::invalid_argument); each line an arrangement of 1 to 6.
  // Complexity: that of walk_table, O(36 n^2).
  idea_case(const cube_line* lines, int n, int m);

  int n() const { return walks.cube_count(); }

  std::vector<cube_line> lines;
  int m;
  walk_table walks;
};

// One entry of the catalogue: exactly one of sum, count and cost is set.
struct wrong_idea {
  const char* name;  // stable and short: "more_than_m"
  idea_kind kind;
  const char* description;  // one line: what the contestant did
  // An idea that sums the shared walk table in its own way.
  idea_outcome (*sum)(const walk_table& walks, int m);
  // An idea that reads the cubes in its own way and counts their walks.
  idea_outcome (*count)(const cube_line* lines, int n, int m);
  // A right count whose cost may be over the limits: which limit a case of
  // n cubes and least m is over, or idea_result::answer when it is within
  // them (the solution then prints the right answer).
  idea_result (*cost)(int n, int m, const idea_limits& limits);
};

// The catalogue, kind by kind, each name once.
struct wrong_idea_list {
  const wrong_idea* first;
  std::size_t size;
  const wrong_idea* begin() const { return first; }
  const wrong_idea* end() const { return first + size; }
};
wrong_idea_list wrong_ideas();

// The entry of that name, or nullptr.
const wrong_idea* find_wrong_idea(std::string_view name);

// What the solution of `idea` does with the case.  Complexity: O(36 n) for
// a sum or cost rule, the case's table being made; O(42 n^2) for a count.
idea_outcome run_wrong_idea(const wrong_idea& idea, const idea_case& c, const idea_limits& limits);

// The right answer from the case's walk table, as a check beside
// count_closed_flip_sets.  Complexity: O(6 n).
int right_answer_from_walks(const walk_table& walks, int m);

}  // namespace cubecases
