#include "exact_token_checker.h"

#include <string>

#include "token_reader.h"

namespace cubecases {
namespace {

bool is_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
         byte == '\f';
}

class exact_token : public output_checker {
 public:
  std::string mismatch(std::string_view output, const std::string& expected) const override {
    const first_token found = split_first_token(output);
    if (found.token.empty()) return "no output, expected " + expected;
    // Kattis' default output validator compares a token as a C string:
    // a NUL byte in it ends it ("10\0" is 10, as a program that writes a
    // zero-padded buffer prints it).
    if (found.token.substr(0, found.token.find('\0')) != expected) {
      return "expected " + expected + ", got " + quote_for_message(found.token);
    }
    if (!found.rest.empty()) {
      return "extra output after the answer: " + quote_for_message(found.rest);
    }
    return "";
  }
};

}  // namespace

first_token split_first_token(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  const std::size_t begin = at;
  while (at < text.size() && !is_space(text[at])) ++at;
  first_token result{text.substr(begin, at - begin), {}};
  while (at < text.size() && is_space(text[at])) ++at;
  result.rest = text.substr(at);
  return result;
}

const output_checker& exact_token_checker() {
  static const exact_token checker;
  return checker;
}

}  // namespace cubecases
