// libFuzzer target: the strict number reader against a plain reference.
//
// The input is read as standard input would be, token by token; each token
// the reader returns must have the verdict and value that the reference
// reading of the same whole token gives, and quote the token up to its
// first byte that can belong to no number, where the reader stops.  Each token is also
// judged on its own as the options' numbers are, within their ranges.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reference_number.h"
#include "token_reader.h"

namespace {

using cubecases::int_token;
using cubecases::number_scanner;
using cubecases::number_spelling;
using cubecases::whole_number;
using cubecases::fuzzing::read_reference;
using cubecases::fuzzing::reference_number;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void check(bool holds) {
  if (!holds) std::abort();
}

bool same_kind(whole_number::kind found, reference_number::kind expected) {
  switch (expected) {
    case reference_number::kind::value: return found == whole_number::kind::value;
    case reference_number::kind::malformed: return found == whole_number::kind::malformed;
    case reference_number::kind::out_of_range: return found == whole_number::kind::out_of_range;
  }
  return false;
}

int_token::kind as_int_kind(reference_number::kind expected) {
  switch (expected) {
    case reference_number::kind::value: return int_token::kind::value;
    case reference_number::kind::malformed: return int_token::kind::malformed;
    case reference_number::kind::out_of_range: return int_token::kind::out_of_range;
  }
  return int_token::kind::malformed;
}

// The options' numbers: --seed and --jobs.
void check_whole_number(std::string_view token) {
  for (const auto& [low, high] : {std::pair<std::int64_t, std::int64_t>{0, UINT32_MAX}, {1, 256}}) {
    const whole_number found = cubecases::parse_whole_number(token, low, high);
    const reference_number expected = read_reference(token, low, high);
    check(same_kind(found.found, expected.found));
    if (expected.found == reference_number::kind::value) check(found.value == expected.value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> tokens;
  for (std::size_t at = 0; at < input.size();) {
    while (at < input.size() && is_space(input[at])) ++at;
    const std::size_t begin = at;
    while (at < input.size() && !is_space(input[at])) ++at;
    if (at > begin) tokens.push_back(std::string_view(input).substr(begin, at - begin));
  }

  std::string copy = input;
  std::FILE* stream = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "r");
  if (stream == nullptr) return 0;
  cubecases::token_reader reader(stream);
  bool stopped = false;
  for (std::string_view token : tokens) {
    check_whole_number(token);
    if (stopped) continue;
    const int_token found = reader.next_int();
    const reference_number expected = read_reference(token, INT_MIN, INT_MAX);
    check(found.found == as_int_kind(expected.found));
    // The reader stops at the first byte that makes a number impossible.
    const std::string_view read = token.substr(0, cubecases::fuzzing::reference_read_length(token));
    check(found.text == read.substr(0, number_scanner::kKeptLength));
    check(cubecases::describe_found(found).size() <= 4 * int_token::kShownLength + 40);
    if (expected.found == reference_number::kind::value) {
      check(found.value == expected.value);
      number_scanner judge;
      judge.take(token);
      check((judge.spelling() == number_spelling::plain) == expected.plain);
    } else {
      stopped = true;  // a caller stops at the first bad token
    }
  }
  if (!stopped) check(reader.next_int().found == int_token::kind::end_of_input);
  std::fclose(stream);
  return 0;
}
