/*
 * One empty test, which passes once catching_cases.h compiles here.
 */
#include <gtest/gtest.h>

#include "catching_cases.h"

TEST(CatchingCases, Placeholder) {}
