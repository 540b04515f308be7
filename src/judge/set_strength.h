// The strength of a test set: which of the catalogue's wrong ideas
// (wrong_ideas.h) its cases catch, group by group, and which of each
// group's bounds its cases reach.  --strength prints it whole, --verify in a
// few words, --judge in its report and on its page; what it holds is plain
// data, for any report to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "case_set.h"
#include "file_system.h"
#include "judged_set.h"
#include "manifest.h"
#include "wrong_ideas.h"

namespace cubecases {

// The cases of a group (or of the whole set) that catch one idea.
struct idea_catching {
  long long cases = 0;  // how many catch it
  int first_case = 0;   // the first of them (1-based), 0 when none does
  // Whether some case within the group's bounds and the limits could
  // catch it at all; an idea that none could is not missed.
  bool catchable = true;
};

// A bound of a group's constraints and the cases that reach it.
struct bound_reach {
  std::string bound;  // "n = 1", "n = 1009", "m = 0", "m < 0", "m = n", "m > n"
  long long cases = 0;
  int first_case = 0;  // 0 when no case reaches it
};

struct group_strength {
  std::string name;                  // "" for a plain set, which is one group
  case_group bounds;                 // its constraints (a plain set: the problem's)
  std::vector<idea_catching> ideas;  // by the catalogue's order
  std::vector<bound_reach> reached;  // each bound its constraints allow
};

// The cases each idea that can be caught should be caught by, unless
// --strength is given another number: twice.
inline constexpr long long kWantedCatches = 2;

struct set_strength {
  idea_limits limits;                  // what the cost ideas were judged against
  long long cases_read = 0;            // the cases whose input file was read
  std::vector<std::string> faults;     // a case that could not be read: "case 3: .3.in: why"
  std::vector<group_strength> groups;  // in case order; a plain set: one
  std::vector<idea_catching> ideas;    // the whole set, by the catalogue's order
};

// Whether any case of n in [bounds.n_min, bounds.n_max] and m in
// [bounds.m_min, bounds.m_max] could expose each idea under `limits`,
// judged on the cases the catalogue's smallest exposing cases are made of
// (up to 62 cubes, the extreme n and m of the bounds): bit i for entry i.
std::uint64_t catchable_ideas(const case_group& bounds, const idea_limits& limits);

// The strength of `set` (listed by find_case_set in the current
// directory, with its manifest's groups): every case whose input file is
// there is read through `files` and run against the catalogue on `jobs`
// threads.  A case past every group counts for the whole set alone.
// Complexity: O(78 n^2) a case; memory: a window of cases in flight.
set_strength measure_set_strength(const case_set& set, const idea_limits& limits, int jobs,
                                  file_system& files);

// The strength of the set being judged, `set` (set_to_judge, in the
// order it is judged): its groups, its hand-added cases among them, or for
// a plain set one group of the problem's bounds; each case's input file is
// read through `files`, as measure_set_strength reads them.  Its cases
// are named by their numbers (judge_case::number).
set_strength judged_set_strength(const judged_set& set, const idea_limits& limits, int jobs,
                                 file_system& files);

// How many of the catalogue's ideas the whole set catches with at least
// `least` cases, and how many none could catch.
struct strength_count {
  int caught = 0;
  int uncatchable = 0;
};
strength_count count_caught(const set_strength& strength, long long least);

// "catches 30 of 31 wrong ideas at least twice": what count_caught finds,
// in words.
std::string strength_words(const set_strength& strength, long long at_least);

}  // namespace cubecases
