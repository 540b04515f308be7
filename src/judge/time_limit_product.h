// The arithmetic of a time limit found from the slowest AC case, as the
// messages show it: the slowest time, the rule's factor and their product,
// shown so that the product is the factor times the time shown.
#pragma once

#include <string>

#include "time_limit_rule.h"

namespace cubecases {

// What "0.05 s x 5 = 0.25 s" shows of the slowest AC case's time.
struct shown_product {
  std::string slowest;  // "0.05 s"
  std::string factor;   // "5", the rule's ac_to_time_limit
  std::string product;  // "0.25 s", exactly the factor times the time shown
};

// `slowest_seconds` x rule.ac_to_time_limit, shown: the time rounded to
// the fewest decimals, 2 to 6, at which the shown product, rounded up by
// the rule, gives the limit that time_limit_for gives of the time itself
// (0.2004 s x 5 is 1.002 s, which 0.20 s x 5 = 1.00 s would not show to be
// over 1 s); the product is the exact decimal product of the time and the
// factor shown, each with at least 2 decimals and no trailing zero past
// them.  Constraint: 0 <= slowest_seconds < 10^9.
shown_product shown_product_of(double slowest_seconds, const time_limit_rule& rule);

}  // namespace cubecases
