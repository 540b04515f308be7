#include <gtest/gtest.h>

#include "problem_plan.h"

TEST(ProblemPlan, Placeholder) {}
