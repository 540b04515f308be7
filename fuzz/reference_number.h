// A plain reference reading of a decimal token for the fuzz targets: the
// whole token, digit by digit, written apart from the reader it checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cubecases::fuzzing {

struct reference_number {
  enum class kind { value, malformed, out_of_range };
  kind found = kind::malformed;
  std::int64_t value = 0;
  bool plain = false;  // written as std::to_string writes the value
};

// Constraint: |low|, |high| < 10^18.
inline reference_number read_reference(std::string_view token, std::int64_t low,
                                       std::int64_t high) {
  reference_number result;
  std::string_view digits = token;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return result;
  for (char c : digits) {
    if (c < '0' || c > '9') return result;
  }
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  // Eighteen digits fit in an int64_t; more are beyond any range asked for.
  if (digits.size() > 18) {
    result.found = reference_number::kind::out_of_range;
    return result;
  }
  std::int64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + (c - '0');
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < low || value > high) {
    result.found = reference_number::kind::out_of_range;
    return result;
  }
  result.found = reference_number::kind::value;
  result.value = value;
  result.plain = token == std::to_string(value);
  return result;
}

// How much of `token` a reader of a stream takes: all of it, or up to and
// including its first byte that can belong to no number (anything but a
// digit, and but a sign as the first byte).
inline std::size_t reference_read_length(std::string_view token) {
  for (std::size_t at = 0; at < token.size(); ++at) {
    const char c = token[at];
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !(at == 0 && (c == '+' || c == '-'))) return at + 1;
  }
  return token.size();
}

}  // namespace cubecases::fuzzing
