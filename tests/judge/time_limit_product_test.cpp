// The arithmetic of a found time limit, as the messages show it.

#include "time_limit_product.h"

#include <gtest/gtest.h>

namespace cubecases {
namespace {

time_limit_rule rule_of(double factor, double resolution) {
  time_limit_rule rule;
  rule.ac_to_time_limit = factor;
  rule.time_resolution = resolution;
  return rule;
}

TEST(ShownProduct, MultipliesOutAndRoundsUpToTheLimitTheTimeGives) {
  struct row {
    double seconds;
    double factor;
    double resolution;
    const char* slowest;
    const char* shown_factor;
    const char* product;
  };
  // Each product is the factor times the time shown, worked out by hand;
  // where two decimals would round the product to another limit than the
  // time's own (0.2004 x 5 = 1.002 is over 1 s, 0.20 x 5 = 1.00 is not),
  // the time is shown with as many as it takes.
  const row rows[] = {
      {0.054, 5, 1, "0.05 s", "5", "0.25 s"},
      {0.27, 5, 1, "0.27 s", "5", "1.35 s"},
      {0.2004, 5, 1, "0.2004 s", "5", "1.002 s"},
      {0.2, 5, 1, "0.20 s", "5", "1.00 s"},
      {0.5, 2, 1, "0.50 s", "2", "1.00 s"},
      {0.999, 2, 1, "1.00 s", "2", "2.00 s"},
      {0.5001, 2, 1, "0.5001 s", "2", "1.0002 s"},
      {0.500001, 2, 1, "0.500001 s", "2", "1.000002 s"},
      {0.33, 1.5, 1, "0.33 s", "1.5", "0.495 s"},
      {1.337, 1.5, 0.5, "1.34 s", "1.5", "2.01 s"},
      {1.3334, 1.5, 0.5, "1.3334 s", "1.5", "2.0001 s"},
      {0.004, 5, 1, "0.00 s", "5", "0.00 s"},
      {12.25, 2, 1, "12.25 s", "2", "24.50 s"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.seconds);
    const shown_product shown =
        shown_product_of(each.seconds, rule_of(each.factor, each.resolution));
    EXPECT_EQ(shown.slowest, each.slowest);
    EXPECT_EQ(shown.factor, each.shown_factor);
    EXPECT_EQ(shown.product, each.product);
  }
}

}  // namespace
}  // namespace cubecases
