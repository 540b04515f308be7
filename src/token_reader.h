// Strict reading of whitespace-separated integers from a stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace cubecases {

// What one attempt to read an integer token found.
struct int_token {
  enum class kind {
    value,         // an optionally signed decimal integer that fits in an int
    end_of_input,  // nothing but white space was left
    malformed,     // a token that is not such an integer
    out_of_range,  // a decimal integer beyond the range of int
  };
  kind found = kind::end_of_input;
  int value = 0;
  // The token as read, to quote in a message (a very long token is kept
  // only in part, but always longer than kShownLength).
  std::string text;

  static constexpr std::size_t kShownLength = 40;
};

// Parses a whole token: an optional + or - followed by one or more decimal
// digits and nothing else.  Complexity: O(token length).
int_token parse_int_token(const std::string& token);

// The verdict on a whole token read as a number within [low, high]: an
// optional + or - and one or more decimal digits (leading zeros allowed,
// however many), and nothing else.  Complexity: O(token length).
struct whole_number {
  enum class kind { value, malformed, out_of_range };
  kind found = kind::malformed;
  std::int64_t value = 0;
};
whole_number parse_whole_number(std::string_view token, std::int64_t low, std::int64_t high);

// Reads whitespace-separated tokens (white space as in the C locale: space,
// tab, line feed, carriage return, vertical tab, form feed) from a stream,
// one at a time, reading nothing past the token it returns except the one
// white-space byte that ends it.
class token_reader {
 public:
  explicit token_reader(std::FILE* stream) : stream_(stream) {}

  // Reads the next token.  A read error of the stream throws failure.
  int_token next_int();

 private:
  std::FILE* stream_;
};

// `bytes` in double quotes for a message: bytes that are not printable
// ASCII (and the quote and backslash) written as \xNN, and anything past
// the first int_token::kShownLength bytes cut off with "...".
std::string quote_for_message(const std::string& bytes);

// Describes what a token reader found, for a message:
// `end of input`, or the token quoted as by quote_for_message.
std::string describe_found(const int_token& token);

}  // namespace cubecases
