/*
 * Turns text into integers without throwing on bad tokens: each parse reports what it found, and
 * the caller decides what that means. next_int pulls one whitespace-delimited token from the
 * stream and hands it to parse_int_token, whose result keeps the text so that describe_found can
 * quote it in a message. parse_whole_number is a separate path for text already in memory, with
 * bounds chosen by the caller. Only a failed stream read throws.
 */
#include "token_reader.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <algorithm>

#include "cubecases_types.h"

namespace cubecases {
namespace {

bool is_space(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
         byte == '\f';
}

}  // namespace

int_token parse_int_token(const std::string& token) {
  int_token result;
  result.text = token;
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
    negative = token[at] == '-';
    ++at;
  }
  if (at == token.size()) {
    result.found = token.empty() ? int_token::kind::end_of_input : int_token::kind::malformed;
    return result;
  }
  long long magnitude = 0;
  // The negative side reaches one further: "-2147483648" is a value, while "2147483648" is out of
  // range.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  bool too_large = false;
  for (; at < token.size(); ++at) {
    const char c = token[at];
    if (c < '0' || c > '9') {
      result.found = int_token::kind::malformed;
      return result;
    }
    // Once past the limit the sum stops growing, which keeps it within long long, but the scan
    // goes on: "99999999999x" must end as malformed, not out of range.
    if (!too_large) {
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > limit) too_large = true;
    }
  }
  if (too_large) {
    result.found = int_token::kind::out_of_range;
    return result;
  }
  result.found = int_token::kind::value;
  // Negated while still a long long, because the magnitude 2147483648 does not fit an int.
  result.value = static_cast<int>(negative ? -magnitude : magnitude);
  return result;
}

// Both bounds are inclusive. An empty token, a lone sign or a non-digit returns the result with
// its default kind.
whole_number parse_whole_number(std::string_view token, std::int64_t low, std::int64_t high) {
  whole_number result;
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
  if (at == token.size()) return result;
  // Magnitudes beyond 2^62 are out of any range asked for; keep counting
  // digits only to see that the token stays well-formed.
  constexpr std::int64_t kBeyond = std::int64_t{1} << 62;
  std::int64_t magnitude = 0;
  for (; at < token.size(); ++at) {
    const char c = token[at];
    if (c < '0' || c > '9') return result;
    if (magnitude < kBeyond) magnitude = magnitude * 10 + (c - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (magnitude >= kBeyond || value < low || value > high) {
    result.found = whole_number::kind::out_of_range;
    return result;
  }
  result.found = whole_number::kind::value;
  result.value = value;
  return result;
}

int_token token_reader::next_int() {
  std::string token;
  bool tail_has_non_digit = false;
  int byte = std::getc(stream_);
  while (byte != EOF && is_space(byte)) byte = std::getc(stream_);
  while (byte != EOF && !is_space(byte)) {
    // A long token is kept only in part: enough to quote it and to know
    // that its digits cannot fit in an int.
    if (token.size() <= 2 * int_token::kShownLength) {
      token += static_cast<char>(byte);
    } else if (byte < '0' || byte > '9') {
      tail_has_non_digit = true;
    }
    byte = std::getc(stream_);
  }
  // getc returns EOF for an error as well as for the end, so this must precede parsing, or a
  // failed read would pass for end of input or a shortened number.
  if (std::ferror(stream_)) {
    throw failure(std::string("standard input: ") + std::strerror(errno));
  }
  int_token result = parse_int_token(token);
  // Overrides the verdict on the kept part, which cannot see a stray byte further on.
  if (tail_has_non_digit) result.found = int_token::kind::malformed;
  return result;
}

std::string quote_for_message(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  const std::size_t length = std::min(bytes.size(), int_token::kShownLength);
  for (std::size_t at = 0; at < length; ++at) {
    // Unsigned, so that bytes from 0x80 up give a shift result of 8 to 15 and not a negative index
    // into kHex.
    const auto c = static_cast<unsigned char>(bytes[at]);
    // Escaping the quote and backslash too keeps the result unambiguous: a tab shows as \x09, a
    // backslash as \x5c.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xf];
    }
  }
  if (bytes.size() > length) shown += "...";
  shown += "\"";
  return shown;
}

std::string describe_found(const int_token& token) {
  if (token.found == int_token::kind::end_of_input) return "end of input";
  std::string shown = quote_for_message(token.text);
  if (token.found == int_token::kind::out_of_range) shown += ", beyond the range of int";
  return shown;
}

}  // namespace cubecases
