// --strength: which wrong ideas the test set in a directory catches, and
// which of its groups' bounds its cases reach (set_strength.h).
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "case_layout.h"
#include "file_system.h"
#include "set_strength.h"

namespace cubecases {

// What --strength measures and holds a set to.
struct strength_settings {
  int jobs = 1;  // threads to count on
  // The layout of a set without a manifest, as verify_settings::layout.
  std::optional<set_layout> layout;
  long long at_least = kWantedCatches;  // the cases each idea that can be caught needs
  // The limits the ideas of cost are judged at; by default the manifest's
  // (a problem's plan), else 2 s and 1024 MB.
  std::optional<double> time_limit_seconds;
  std::optional<int> memory_limit_mb;
};

// The limits of a set whose manifest is `header` (nullptr: none), as
// `settings` gives or leaves them.
idea_limits strength_limits(const strength_settings& settings, const manifest* header);

// --strength: reads the set in the current directory as --verify does
// (under the directory's shared lock, from its manifest when it has one)
// and prints to `out` one line a wrong idea, in the catalogue's order,
// aligned: its kind, and for each group and the whole set how many cases
// catch it and the first of them ("missed" when none does; an idea no case
// within the bounds and limits can catch is said so, not missed); then a
// warning line for each bound of a group that no case reaches, and a
// summary.  A case that cannot be read is printed as a line of its own.
// Returns false when a case cannot be read, the set holds none, or some
// idea that can be caught is caught by fewer than settings.at_least cases.
// Throws failure as --verify does for the manifest and the lock.
bool print_set_strength(const strength_settings& settings, file_system& files, std::FILE* out);

// "warning: group small: no case has m = n": a line for each bound of a
// group that no case reaches, in group order.
std::vector<std::string> coverage_warnings(const set_strength& strength);

}  // namespace cubecases
