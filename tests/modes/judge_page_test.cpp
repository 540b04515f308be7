/*
 * One empty test passes as long as judge_page.h compiles here.
 */
#include <gtest/gtest.h>

#include "judge_page.h"

TEST(JudgePage, Placeholder) {}
