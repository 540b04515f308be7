// Which cases of a judged set catch which programs, and the smallest part
// of the set that still catches every program the whole set catches.
#pragma once

#include <vector>

namespace cubecases {

// The work the search for a smallest set may do before it gives up on
// proving one the smallest, leaving out dominated cases included: in steps
// of one 64-bit word of a case's elements or one look at a case that could
// cover an element (about 2 ns each, so about 50 ms in all).  A count, not
// a clock, so that the same input always gives the same answer.
inline constexpr long long kCatchingSearchWork = 25000000;

// What the cases of a set catch.
struct catching_analysis {
  // Per program, the cases (indexes, ascending) that catch it; none for a
  // program that every case it ran on accepts.
  std::vector<std::vector<int>> catchers;
  // The programs (ascending) caught by exactly one case: that case alone
  // tells them from a right one.
  std::vector<int> single_catcher_programs;
  // A smallest set of cases (ascending) that catches every program some
  // case catches and keeps at least one case of every group, so that it is
  // still a problem with all its groups.
  std::vector<int> smallest_set;
  // Whether smallest_set is proven the smallest.  When it is not, it is the
  // greedy one (the case that covers the most programs and groups not yet
  // covered first, the lowest index on ties) or a smaller one the search
  // found before kCatchingSearchWork ran out.
  bool exact = false;
};

// Analyses `caught`, where caught[p][c] says whether case c catches program
// p (its verdict there is not AC; a case the program was not run on catches
// nothing), and `group_of`, the group index of each case (all 0 for a set
// without groups).  The groups to keep are those some case is in.
//
// The smallest set is a set cover of the programs some case catches and of
// the groups, each case covering its programs and its group.  A case whose
// elements another case holds too (the lowest index kept of equal ones) is
// left out; the greedy cover is the answer when it is as small as a cover
// can be (one case per group, the elements over the most a case covers);
// else a branch and bound search looks for a smaller one within
// kCatchingSearchWork.  It branches on the element with the fewest cases
// left to cover it, and bounds below by the groups left and by the sum over
// the elements left of one over the most new elements a case covering it
// covers.  With no program caught it is the first case of each group.  The
// same input gives the same answer.
//
// Throws `failure` when a row of `caught` does not have group_of.size()
// entries or a group index is below 0.
// Complexity: O(P * C) for the catchers, with C cases and P programs;
// O(C log C * W + E * C * W) for the rest past the search, with E elements
// (the programs caught and the groups) in W = ceil(E / 64) words; the
// search stops within kCatchingSearchWork.  1,000 cases x 10 programs: a
// millisecond or less on random sets, about 50 ms at worst.
catching_analysis analyse_catching(const std::vector<std::vector<bool>>& caught,
                                   const std::vector<int>& group_of);

}  // namespace cubecases
