/*
 * Checks how text becomes integer tokens, both from a single string and from a stream read token
 * by token. The cases pin the line between a value, a number too large and a malformed token, and
 * they hold however many digits a token has. The stream tests also fix how far the reader may
 * advance when it refuses a token, and that a failed read throws instead of ending the input. The
 * last test covers the quoted form in which a found token is shown in messages.
 */
#include "token_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "failure.h"
#include "scratch_dir.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using kind = int_token::kind;

TEST(ParseIntToken, AcceptsOnlyWholeDecimalIntegersThatFitAnInt) {
  struct row {
    const char* token;
    kind found;
    int value;
  };
  // The smallest int is spelled -2147483647 - 1 because the literal 2147483648 does not itself fit
  // a 32-bit int.
  const row rows[] = {
      {"0", kind::value, 0},
      {"17", kind::value, 17},
      {"+5", kind::value, 5},
      {"-3", kind::value, -3},
      {"007", kind::value, 7},
      {"2147483647", kind::value, 2147483647},
      {"-2147483648", kind::value, -2147483647 - 1},
      {"2147483648", kind::out_of_range, 0},
      {"-2147483649", kind::out_of_range, 0},
      {"99999999999999999999999", kind::out_of_range, 0},
      {"abc", kind::malformed, 0},
      {"1.5", kind::malformed, 0},
      {"0x10", kind::malformed, 0},
      {"12abc", kind::malformed, 0},
      {"1e3", kind::malformed, 0},
      {"+", kind::malformed, 0},
      {"-", kind::malformed, 0},
      {"--1", kind::malformed, 0},
      {"", kind::end_of_input, 0},
  };
  for (const row& r : rows) {
    const int_token token = parse_int_token(r.token);
    EXPECT_EQ(token.found, r.found) << r.token;
    // The 0 in the rows of other kinds is only a filler, so the value is compared for real values
    // alone.
    if (r.found == kind::value) {
      EXPECT_EQ(token.value, r.value) << r.token;
    }
  }
}

// Reads up to and including the first token that is not a value, so the result is never empty and
// its last element tells why reading stopped.
std::vector<int_token> read_all(const std::string& text) {
  const testing::text_stream stream(text);
  token_reader reader(stream.get());
  std::vector<int_token> tokens;
  for (;;) {
    tokens.push_back(reader.next_int());
    if (tokens.back().found != kind::value) break;
  }
  return tokens;
}

TEST(TokenReader, AnyWhiteSpaceSeparatesValues) {
  const std::vector<int_token> tokens = read_all(" 3\n2 0\r\n\t1\v5\f 3   1\n\n");
  // Seven values and the token for the end of input. The assertion stops the test before the loop
  // below could index past a shorter result.
  ASSERT_EQ(tokens.size(), 8u);
  const int expected[] = {3, 2, 0, 1, 5, 3, 1};
  for (int at = 0; at < 7; ++at) EXPECT_EQ(tokens[at].value, expected[at]);
  EXPECT_EQ(tokens.back().found, kind::end_of_input);
}

// A token is refused at its first byte that can belong to no number, and
// nothing after that byte is read: an endless run of such bytes (a NUL
// stream) ends the reading at once.
TEST(TokenReader, RefusesATokenAtItsFirstImpossibleByteAndReadsNoFurther) {
  struct row {
    std::string text;
    std::string token;  // what is read and quoted
    std::string rest;   // what stays in the stream
  };
  const row rows[] = {
      {"4 12abc 5", "12a", "bc 5"},
      {"4 " + std::string(100000, '\0'), std::string(1, '\0'), std::string(99999, '\0')},
      {"4 +-3 1", "+-", "3 1"},
      {"4 5-6", "5-", "6"},
      {"4 1.5\n", "1.", "5\n"},
      {"4 +", "+", ""},
  };
  for (const row& r : rows) {
    const testing::text_stream stream(r.text);
    token_reader reader(stream.get());
    EXPECT_EQ(reader.next_int().value, 4);
    const int_token bad = reader.next_int();
    EXPECT_EQ(bad.found, kind::malformed) << r.token;
    EXPECT_EQ(bad.text, r.token);
    // The buffer is one byte longer than the expected rest, so a surplus byte in the stream shows
    // up as a mismatch. Reading goes straight to the FILE, which means bytes the reader had taken
    // ahead for itself would be missing here: after "12a" is refused, "bc 5" must still come out.
    std::string rest(r.rest.size() + 1, '?');
    rest.resize(std::fread(&rest[0], 1, rest.size(), stream.get()));
    EXPECT_EQ(rest, r.rest) << r.token;
  }
}

TEST(TokenReader, AVeryLongTokenIsClassifiedByAllOfItsBytes) {
  const std::string digits(5000, '9');
  EXPECT_EQ(read_all(digits).front().found, kind::out_of_range);
  // The number is already far out of range when the final x arrives, yet the x still decides the
  // kind.
  const int_token refused = read_all(digits + "x").front();
  EXPECT_EQ(refused.found, kind::malformed);
  EXPECT_EQ(describe_found(refused), "\"" + std::string(int_token::kShownLength, '9') + "...\"");
}

TEST(TokenReader, AVeryLongTokenIsReadByAllOfItsBytes) {
  const std::string zeros(5000, '0');
  // Only the digits after the zeros count towards the range. The fourth token is one past the
  // largest int, so read_all stops on it and no token for the end of input follows.
  const std::vector<int_token> tokens =
      read_all(zeros + "5 -" + zeros + "2147483648 +" + zeros + "1 " + zeros + "2147483648");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0].value, 5);
  EXPECT_EQ(tokens[1].value, -2147483647 - 1);
  EXPECT_EQ(tokens[2].value, 1);
  EXPECT_EQ(tokens[3].found, kind::out_of_range);
  EXPECT_EQ(describe_found(tokens[3]),
            "\"" + std::string(int_token::kShownLength, '0') + "...\", beyond the range of int");
}

// A stream that cannot be read (here one opened only for writing) fails
// its reads: an error of standard input, not its end.
TEST(TokenReader, AReadErrorIsAFailureNotTheEndOfInput) {
  if (testing::kWindows) {
    GTEST_SKIP() << "the Windows C run-time reads a stream opened for writing as empty, with no "
                    "error; a failed read is tested on Linux with EIO injected into read";
  }
  const testing::scratch_dir dir;
  std::FILE* stream = std::fopen(dir.file("written").c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  token_reader reader(stream);
  try {
    const int_token token = reader.next_int();
    // Any token returned here is wrong, whatever its kind, because the read should have thrown.
    ADD_FAILURE() << "read as a token of kind " << static_cast<int>(token.found);
  } catch (const failure& error) {
    // rfind with position 0 matches only at the start, so this asks whether the message begins
    // with the prefix.
    EXPECT_EQ(std::string(error.what()).rfind("standard input: ", 0), 0u) << error.what();
  }
  std::fclose(stream);
}

TEST(ParseWholeNumber, JudgesTheWholeTokenAgainstTheRange) {
  using number = whole_number::kind;
  struct row {
    std::string token;
    number found;
    // Wider than int, since the upper bound 4294967295 does not fit a 32-bit one.
    std::int64_t value;
  };
  const std::string zeros(100, '0');
  // The sign does not decide by itself: minus zero is 0 and lies in the range. The 21-digit row
  // equals 25 * 2^64 - 1, so a sum kept in 64 bits would wrap before the last digit.
  const row rows[] = {
      {"4294967295", number::value, 4294967295},
      {"+" + zeros + "4294967295", number::value, 4294967295},
      {zeros + "05", number::value, 5},
      {"-" + zeros, number::value, 0},
      {"4294967296", number::out_of_range, 0},
      {zeros + "4294967296", number::out_of_range, 0},
      {"461168601842738790399", number::out_of_range, 0},  // past 2^62, then one digit more
      {"99999999999999999999999999999", number::out_of_range, 0},
      {zeros + "1x", number::malformed, 0},
      {"", number::malformed, 0},
      {"+", number::malformed, 0},
  };
  for (const row& r : rows) {
    const whole_number read = parse_whole_number(r.token, 0, 4294967295);
    EXPECT_EQ(read.found, r.found) << r.token;
    if (r.found == number::value) {
      EXPECT_EQ(read.value, r.value) << r.token;
    }
  }
}

TEST(DescribeFound, QuotesSafelyAndCutsLongTokens) {
  EXPECT_EQ(describe_found(parse_int_token("")), "end of input");
  EXPECT_EQ(describe_found(parse_int_token("abc")), "\"abc\"");
  EXPECT_EQ(describe_found(parse_int_token("2147483648")),
            "\"2147483648\", beyond the range of int");
  // Control bytes and the quote itself appear as \x and two hex digits, so the closing quote of
  // the message stays unambiguous.
  EXPECT_EQ(describe_found(parse_int_token("a\x1b[2J\"")), "\"a\\x1b[2J\\x22\"");
  // The literal is split because a hex escape takes every hex digit that follows: "\x7f1" would be
  // read as one escape.
  EXPECT_EQ(describe_found(parse_int_token("\x7f"
                                           "1\xff")),
            "\"\\x7f1\\xff\"");
  const std::string shown = describe_found(parse_int_token(std::string(100, 'z')));
  EXPECT_EQ(shown, "\"" + std::string(int_token::kShownLength, 'z') + "...\"");
}

}  // namespace
}  // namespace cubecases
