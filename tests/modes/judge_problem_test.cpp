#include <gtest/gtest.h>

#include "judge.h"

TEST(JudgeProblem, Placeholder) {}
