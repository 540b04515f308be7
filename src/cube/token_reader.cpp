/*
 * Judges decimal integers, whether held whole in memory or arriving byte by byte from a stream.
 * Both ways feed a number_scanner, whose flags and saturating magnitude carry the verdict, so a
 * long token need not be stored. The message helpers then quote the few bytes it kept.
 */
#include "token_reader.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <algorithm>

#include "case_input_rules.h"
#include "cube.h"
#include "failure.h"

namespace cubecases {
namespace {

bool is_space(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
         byte == '\f';
}

}  // namespace

int_token number_scanner::as_int() const {
  int_token result;
  result.text.assign(kept());
  // value_within calls an empty token malformed, so emptiness is singled out first.
  if (empty()) {
    result.found = int_token::kind::end_of_input;
    return result;
  }
  const whole_number number = value_within(INT_MIN, INT_MAX);
  switch (number.found) {
    case whole_number::kind::value:
      result.found = int_token::kind::value;
      result.value = static_cast<int>(number.value);
      break;
    case whole_number::kind::out_of_range: result.found = int_token::kind::out_of_range; break;
    case whole_number::kind::malformed: result.found = int_token::kind::malformed; break;
  }
  return result;
}

number_spelling number_scanner::spelling() const {
  if (flags_ & kPlus) return number_spelling::plus_sign;
  // Both flags are needed: 0 alone is plain, 00 and 01 are not. This test precedes the one for
  // minus zero, so -00 counts as leading_zero.
  if ((flags_ & kFirstDigitZero) && (flags_ & kDigits)) return number_spelling::leading_zero;
  if ((flags_ & kMinus) && magnitude_ == 0) return number_spelling::minus_zero;
  return number_spelling::plain;
}

int_token parse_int_token(std::string_view token) {
  number_scanner judge;
  judge.take(token);
  return judge.as_int();
}

whole_number parse_whole_number(std::string_view token, std::int64_t low, std::int64_t high) {
  number_scanner judge;
  judge.take(token);
  return judge.value_within(low, high);
}

int_token token_reader::next_int() {
  number_scanner judge;
  int byte = std::getc(stream_);
  while (byte != EOF && is_space(byte)) byte = std::getc(stream_);
  while (byte != EOF && !is_space(byte)) {
    judge.take(static_cast<char>(byte));
    // Nothing that follows can make a number of it.
    if (judge.refused()) return judge.as_int();
    byte = std::getc(stream_);
  }
  // getc returns EOF on a read error too; without this test a failed read would pass for end of
  // input or a finished token.
  if (std::ferror(stream_)) {
    throw failure(std::string("standard input: ") + std::strerror(errno));
  }
  return judge.as_int();
}

std::string quote_for_message(std::string_view bytes) {
  // The validator a package carries quotes as messages here do: one writing.
  static_assert(int_token::kShownLength == case_input::kShownLength);
  return case_input::quoted(bytes);
}

std::string describe_found(const int_token& token) {
  if (token.found == int_token::kind::end_of_input) return "end of input";
  // The text may hold 41 bytes, one more than is shown, and that extra byte makes the quoting add
  // its dots.
  std::string shown = quote_for_message(token.text);
  if (token.found == int_token::kind::out_of_range) shown += ", beyond the range of int";
  return shown;
}

}  // namespace cubecases
