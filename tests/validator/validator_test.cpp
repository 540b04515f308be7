#include <gtest/gtest.h>

#include "validator_source.h"

TEST(InputValidator, Placeholder) {}
