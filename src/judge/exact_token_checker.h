// The default output checker: an output is the answer when it is exactly
// one token, that answer, with any white space around it, compared as
// Kattis' default output validator compares tokens.
#pragma once

#include <string_view>

#include "output_checker.h"

namespace cubecases {

// The white-space separated tokens of a text: the first one, and the rest
// from the second token on.
struct first_token {
  std::string_view token;
  std::string_view rest;  // empty when there is no second token
};

// The first token of `text` (space, tab, line feed, carriage return,
// vertical tab and form feed separate tokens).  Complexity: O(text size).
first_token split_first_token(std::string_view text);

// The checker that compares the one token of an output with the answer,
// byte for byte up to the token's first NUL byte, if it has one (the
// default validator reads a token as a C string: "10\0" and "10\0x" are
// 10; "\0" alone is a token, and a second one): "no output, expected 12", "expected 12, got \"13\"",
// "extra output after the answer: \"x\"".  One for the whole run, never
// changing, so that any thread may use it.
const output_checker& exact_token_checker();

}  // namespace cubecases
