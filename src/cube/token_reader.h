// Strict reading of decimal integers: one scanner of a token's bytes, used
// for standard input, case files and the numbers of options alike.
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
  // The token's first bytes, to quote in a message: all of it when it has
  // at most kShownLength + 1 bytes, else only those first bytes (enough
  // for quote_for_message to show that it was cut).
  std::string text;

  static constexpr std::size_t kShownLength = 40;
};

// What is found in a whole token read as a number within [low, high]: an
// optional + or - and one or more decimal digits (leading zeros allowed,
// however many), and nothing else.
struct whole_number {
  enum class kind { value, malformed, out_of_range };
  kind found = kind::malformed;
  std::int64_t value = 0;
};

// How a number is spelt, against the plain decimal that std::to_string
// writes.
enum class number_spelling { plain, plus_sign, leading_zero, minus_zero };

// Scans one token fed to it in pieces, in constant memory however long the
// token: what it finds depends on all of its bytes.  Every reader of numbers
// in cubecases goes through this one scanner, so all of them agree.
class number_scanner {
 public:
  static constexpr std::size_t kKeptLength = int_token::kShownLength + 1;

  // Appends bytes to the token.  Complexity: O(1) per byte.
  void take(std::string_view bytes) {
    // The state in locals while the bytes are judged, so that it stays in
    // registers.
    std::size_t kept_length = kept_length_;
    std::int64_t magnitude = magnitude_;
    std::uint32_t flags = flags_;
    for (const char byte : bytes) {
      if (kept_length < kKeptLength) kept_[kept_length++] = static_cast<unsigned char>(byte);
      const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(byte)) - '0';
      if (digit <= 9) {
        flags |= (flags & kDigit) ? kDigits : kDigit | (digit == 0 ? kFirstDigitZero : 0u);
        // Beyond kBeyond the exact magnitude no longer matters.
        magnitude = magnitude >= kBeyond / 10 ? kBeyond : magnitude * 10 + digit;
      } else if (!(flags & kStarted) && (byte == '+' || byte == '-')) {
        flags |= byte == '+' ? kPlus : kMinus;
      } else {
        flags |= kMalformed;
      }
      flags |= kStarted;
    }
    kept_length_ = kept_length;
    magnitude_ = magnitude;
    flags_ = flags;
  }
  void take(char byte) { take(std::string_view(&byte, 1)); }

  // Whether no byte has been taken.
  bool empty() const { return !(flags_ & kStarted); }

  // Whether a byte taken can belong to no number (neither a digit nor a
  // sign at the start): it is malformed whatever follows.
  bool refused() const { return (flags_ & kMalformed) != 0; }

  // What is found in the token as a number within [low, high].  An empty
  // token is malformed.  Constraint: -2^62 < low <= high < 2^62.
  whole_number value_within(std::int64_t low, std::int64_t high) const {
    whole_number result;
    if ((flags_ & kMalformed) || !(flags_ & kDigit)) return result;
    const std::int64_t value = (flags_ & kMinus) ? -magnitude_ : magnitude_;
    if (magnitude_ >= kBeyond || value < low || value > high) {
      result.found = whole_number::kind::out_of_range;
      return result;
    }
    result.found = whole_number::kind::value;
    result.value = value;
    return result;
  }

  // What is found, as an int, with the token's first bytes for a message;
  // an empty token is end_of_input.
  int_token as_int() const;

  // How a token found to be a value is spelt.
  number_spelling spelling() const;

  // The token's first bytes (at most kKeptLength).
  std::string_view kept() const {
    return std::string_view(reinterpret_cast<const char*>(kept_), kept_length_);
  }

 private:
  static constexpr std::int64_t kBeyond = std::int64_t{1} << 62;

  // Only the first kept_length_ bytes are set: a judge is made for every
  // field of a case file, and clearing all of them would cost more than
  // the judging.  (Unsigned, so that copying the unset ones is defined.)
  unsigned char kept_[kKeptLength];
  std::size_t kept_length_ = 0;
  std::int64_t magnitude_ = 0;  // saturates at kBeyond
  // What the token has shown so far, in one word.
  static constexpr std::uint32_t kStarted = 1;          // a byte was taken
  static constexpr std::uint32_t kPlus = 2;             // the first byte is '+'
  static constexpr std::uint32_t kMinus = 4;            // the first byte is '-'
  static constexpr std::uint32_t kDigit = 8;            // a digit was taken
  static constexpr std::uint32_t kDigits = 16;          // more than one digit was taken
  static constexpr std::uint32_t kFirstDigitZero = 32;  // the first digit is 0
  static constexpr std::uint32_t kMalformed = 64;       // neither a digit nor a leading sign
  std::uint32_t flags_ = 0;
};

// Parses a whole token as an int.  Complexity: O(token length).
int_token parse_int_token(std::string_view token);

// What is found in a whole token as a number within [low, high] (see
// number_scanner::value_within).  Complexity: O(token length).
whole_number parse_whole_number(std::string_view token, std::int64_t low, std::int64_t high);

// Reads whitespace-separated tokens (white space as in the C locale: space,
// tab, line feed, carriage return, vertical tab, form feed) from a stream,
// one at a time, reading nothing past the token it returns except the one
// white-space byte that ends it.  A token is refused at the first byte that
// can belong to no number (a NUL, a letter, a sign after the start): the
// token returned is malformed and ends with that byte, and nothing after
// it is read, so no stream makes the reader read on without end.
// Memory: constant, however long a token.
class token_reader {
 public:
  explicit token_reader(std::FILE* stream) : stream_(stream) {}

  // Reads and judges the next token.  A read error of the stream throws
  // failure ("standard input: <why>"; a stream whose descriptor was closed
  // when the process started reads as the null device and so is empty).
  // Complexity: O(bytes read).
  int_token next_int();

 private:
  std::FILE* stream_;
};

// `bytes` in double quotes for a message: bytes that are not printable
// ASCII (control bytes, DEL and bytes above 0x7f; and the quote and the
// backslash) written as \xNN, and anything past the first
// int_token::kShownLength bytes cut off with "...".
std::string quote_for_message(std::string_view bytes);

// Describes what a token reader found, for a message:
// `end of input`, or the token quoted as by quote_for_message.
std::string describe_found(const int_token& token);

}  // namespace cubecases
