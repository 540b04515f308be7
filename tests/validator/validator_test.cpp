// The input validator a problem package carries, built as a judge builds
// it from the one file cubecases writes, and run as a judge runs it: on
// the inputs the built cubecases writes, on departures from their layout,
// with a group's bounds as arguments; and against cubecases' own strict
// reading of a case file, which must give the same verdict on any bytes.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "case_file_reader.h"
#include "failure.h"
#include "file_system.h"
#include "launcher.h"
#include "scratch_dir.h"
#include "validator_source.h"

namespace cubecases {
namespace {

using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// What judges read off a validator's run: 42 valid, 43 invalid, with the
// reason on standard error; anything else a fault of the validator.
constexpr int kValid = 42;
constexpr int kInvalid = 43;

struct verdict {
  int status = -1;
  std::string reason;  // standard error without its line end
};

// What a validator wrote on standard error, as one line without its end,
// however the platform ends lines of text.
std::string one_line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  return text;
}

class InputValidator : public ::testing::Test {
 protected:
  // Runs the validator on `input` with `args`.
  verdict validate(const std::string& input, const std::vector<std::string>& args = {}) {
    const run_result run =
        run_cubecases(dir_.path(), {args, input, {}, {}, CUBECASES_INPUT_VALIDATOR});
    return {run.exit_code, one_line(run.err)};
  }

  // Runs the validator, with no argument, on each of the files 0.in to
  // <count - 1>.in of this fixture's directory, all in one process
  // (input_validator_batch.cpp).
  std::vector<verdict> validate_each(std::size_t count) {
    const run_result run = run_cubecases(
        dir_.path(),
        {{dir_.path(), std::to_string(count)}, "", {}, {}, CUBECASES_INPUT_VALIDATOR_BATCH});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    std::vector<verdict> verdicts;
    std::size_t line_start = 0;
    for (std::size_t end = run.out.find('\n'); end != std::string::npos;
         end = run.out.find('\n', line_start)) {
      const std::size_t at = verdicts.size();
      const int status = std::atoi(run.out.substr(line_start, end - line_start).c_str());
      verdicts.push_back({status, one_line(dir_.read(std::to_string(at) + ".err"))});
      line_start = end + 1;
    }
    EXPECT_EQ(verdicts.size(), count) << run.out;
    return verdicts;
  }

  scratch_dir dir_;
};

TEST_F(InputValidator, TheTextCubecasesWritesIsTheFileJudgesCompile) {
  std::ifstream file(scratch_dir::native(CUBECASES_VALIDATOR_SOURCE), std::ios::binary);
  ASSERT_TRUE(file) << CUBECASES_VALIDATOR_SOURCE;
  const std::string compiled(std::istreambuf_iterator<char>(file), {});
  const std::string embedded = input_validator_source();
  // Where they part, rather than both texts whole.
  std::size_t same = 0;
  while (same < embedded.size() && same < compiled.size() && embedded[same] == compiled[same]) {
    ++same;
  }
  EXPECT_TRUE(embedded == compiled)
      << "they part at byte " << same << " of " << embedded.size() << " and " << compiled.size()
      << ": " << ::testing::PrintToString(embedded.substr(same, 60)) << " against "
      << ::testing::PrintToString(compiled.substr(same, 60));
}

TEST_F(InputValidator, AcceptsEveryInputCubecasesWritesWithinItsOwnBounds) {
  scratch_dir set;
  const run_result made =
      run_cubecases(set.path(), {{"--layout", "kattis", "--seed", "7"},
                                 "7\n1 0\n3 3\n1009 504\n50 -1\n2 5\n1009 1009\n4 -2147483648\n"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The cases' n and m, as given above; the bounds hold them inclusively.
  const char* bounds[][4] = {
      {"n_min=1", "n_max=1", "m_min=0", "m_max=0"},
      {"n_min=3", "n_max=3", "m_min=3", "m_max=3"},
      {"n_min=1009", "n_max=1009", "m_min=504", "m_max=504"},
      {"n_min=50", "n_max=50", "m_min=-1", "m_max=-1"},
      {"n_min=2", "n_max=2", "m_min=5", "m_max=5"},
      {"n_min=1009", "n_max=1009", "m_min=1009", "m_max=1009"},
      {"n_min=4", "n_max=4", "m_min=-2147483648", "m_max=-2147483648"},
  };
  for (int i = 0; i < 7; ++i) {
    const std::string name = "0" + std::to_string(i + 1) + ".in";
    const std::string input = set.read(name);
    ASSERT_FALSE(input.empty()) << name;
    const verdict plain = validate(input);
    EXPECT_EQ(plain.status, kValid) << name << ": " << plain.reason;
    const verdict bounded =
        validate(input, std::vector<std::string>(std::begin(bounds[i]), std::end(bounds[i])));
    EXPECT_EQ(bounded.status, kValid) << name << ": " << bounded.reason;
  }
}

TEST_F(InputValidator, RefusesEveryOtherLayoutWithItsReason) {
  const std::string cube = "1 2 3 4 5 6\n";
  std::string cubes_1010;
  for (int i = 0; i < 1010; ++i) cubes_1010 += cube;
  struct row {
    std::string input;
    const char* reason;  // "" for a valid input
  };
  const row rows[] = {
      {"1 -2147483648\n" + cube, ""},
      {"1 2147483647\n" + cube, ""},
      {"1 0\r\n" + cube, "line 1: CR LF line end"},
      {"1 0\n1 2 3 4 5 6\r\n", "line 2: CR LF line end"},
      {"1  0\n" + cube, "line 1: more than one space between fields"},
      {" 1 0\n" + cube, "line 1: space at the start of the line"},
      {"1 0\n1 2 3 4 5 6 \n", "line 2: space at the end of the line"},
      {"1 0\n1 2 3\t4 5 6\n", "line 2: tab"},
      {"01 0\n" + cube, "line 1: leading zero in \"01\""},
      {"1 +5\n" + cube, "line 1: '+' sign in \"+5\""},
      {"1 -0\n" + cube, "line 1: minus sign on zero in \"-0\""},
      {"1 2147483648\n" + cube,
       "line 1: expected n and m, found \"2147483648\", beyond the range of int"},
      {"1 -2147483649\n" + cube,
       "line 1: expected n and m, found \"-2147483649\", beyond the range of int"},
      {"1 0\n1 2 3 4 5 6", "line 2: no final line feed"},
      {"1 0\n1 2 3 4 5 5\n", "line 2: the labels are not an arrangement of 1 to 6"},
      {"1 0\n1 2 3 4 5 7\n", "line 2: the labels are not an arrangement of 1 to 6"},
      {"1 0\n1 2 3 4 5\n", "line 2: expected six labels, found 5 fields"},
      {"1 0\n1 2 3 4 5 x\n", "line 2: expected six labels, found \"x\""},
      {"3 0\n" + cube + cube, "line 4: expected cube 3 of 3, found end of file"},
      {"1 0\n" + cube + cube, "line 3: extra line after the last cube"},
      {"1 0\n" + cube + "\n", "line 3: extra line after the last cube"},
      {"1 0\n" + cube + "x", "line 3: extra line after the last cube"},
      // Where a text-mode read would see the end of the file.
      {"1 0\n" + cube + "\x1a", "line 3: extra line after the last cube"},
      {"0 0\n", "line 1: n must be between 1 and 1009, got 0"},
      {"1010 0\n" + cubes_1010, "line 1: n must be between 1 and 1009, got 1010"},
      {"", "line 1: expected n and m, found end of file"},
      {"1 0\n" + std::string(300, '1') + "\n", "line 2: line too long"},
  };
  for (const row& r : rows) {
    const verdict got = validate(r.input);
    EXPECT_EQ(got.status, *r.reason ? kInvalid : kValid) << r.input.substr(0, 40);
    EXPECT_EQ(got.reason, r.reason) << r.input.substr(0, 40);
  }
}

TEST_F(InputValidator, HoldsTheCaseToTheBoundsItIsGivenAndRefusesBadOnes) {
  const std::string input = "2 -1\n1 2 3 4 5 6\n6 5 4 3 2 1\n";
  struct row {
    std::vector<std::string> args;
    int status;
    const char* reason;
  };
  const row rows[] = {
      {{"m_max=-1", "n_min=2", "m_min=-1", "n_max=2"}, kValid, ""},
      {{"n_max=1009"}, kValid, ""},
      {{"n_max=1"}, kInvalid, "line 1: n = 2 is above n_max = 1"},
      {{"n_min=3"}, kInvalid, "line 1: n = 2 is below n_min = 3"},
      {{"m_min=0", "n_max=5"}, kInvalid, "line 1: m = -1 is below m_min = 0"},
      {{"m_max=-2"}, kInvalid, "line 1: m = -1 is above m_max = -2"},
      // Faults of the package, not of the input: status 1.
      {{"n_max"},
       1,
       "input validator: unknown argument \"n_max\"; the known ones are n_min=, n_max=, m_min= "
       "and m_max="},
      {{"k_max=3"},
       1,
       "input validator: unknown argument \"k_max=3\"; the known ones are n_min=, n_max=, m_min= "
       "and m_max="},
      {{"n_min=1 n_max=5"}, 1, "input validator: the value of \"n_min=1 n_max=5\" is not an int"},
      {{"m_max=2147483648"}, 1, "input validator: the value of \"m_max=2147483648\" is not an int"},
      {{"n_max="}, 1, "input validator: the value of \"n_max=\" is not an int"},
      {{"n_max=5", "n_max=6"}, 1, "input validator: n_max given twice"},
      {{"n_min=5", "n_max=4"}, 1, "input validator: n_min is above n_max"},
  };
  for (const row& r : rows) {
    const verdict got = validate(input, r.args);
    EXPECT_EQ(got.status, r.status) << r.args[0];
    EXPECT_EQ(got.reason, r.reason) << r.args[0];
  }
}

// One line of a constraints file as BAPCtools reads it (validate.py,
// _merge_constraints): split at whitespace into a place and seven fields,
// the two flags read as ints and the four values as numbers.
struct constraint_line {
  std::string place, name;
  long long has_low = -1, has_high = -1, min = 0, max = 0, low = 0, high = 0;

  bool operator==(const constraint_line& o) const {
    return place == o.place && name == o.name && has_low == o.has_low && has_high == o.has_high &&
           min == o.min && max == o.max && low == o.low && high == o.high;
  }
};

std::vector<constraint_line> read_constraints(const std::string& text) {
  std::vector<constraint_line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    std::size_t at = start;
    while (at < end) {
      while (at < end && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      const std::size_t field = at;
      while (at < end && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      if (at > field) fields.push_back(text.substr(field, at - field));
    }
    start = end + 1;
    EXPECT_EQ(fields.size(), 8u) << text;
    if (fields.size() != 8) continue;
    long long numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
      std::size_t used = 0;
      numbers[i] = std::stoll(fields[2 + i], &used);
      EXPECT_EQ(used, fields[2 + i].size()) << fields[2 + i];
    }
    lines.push_back({fields[0], fields[1], numbers[0], numbers[1], numbers[2], numbers[3],
                     numbers[4], numbers[5]});
  }
  return lines;
}

TEST_F(InputValidator, WritesTheValuesAndBoundsOfAValidCaseToTheConstraintsFile) {
  const std::string cube = "1 2 3 4 5 6\n";
  const std::string two_cubes = "2 -1\n" + cube + cube;
  struct row {
    std::string input;
    std::vector<std::string> args;
    constraint_line n, m;
  };
  const row rows[] = {
      {two_cubes,
       {"n_min=2", "n_max=5", "m_min=-3", "m_max=-1", "--constraints_file", "c.txt"},
       {"validator.cpp:n", "n", 1, 0, 2, 2, 2, 5},
       {"validator.cpp:m", "m", 0, 1, -1, -1, -3, -1}},
      {two_cubes,
       {"--constraints_file", "c.txt"},
       {"validator.cpp:n", "n", 0, 0, 2, 2, 1, 1009},
       {"validator.cpp:m", "m", 0, 0, -1, -1, -2147483648LL, 2147483647}},
      {two_cubes,
       {"n_max=2", "--constraints_file", "c.txt", "n_min=2"},
       {"validator.cpp:n", "n", 1, 1, 2, 2, 2, 2},
       {"validator.cpp:m", "m", 0, 0, -1, -1, -2147483648LL, 2147483647}},
      {"1 -2147483648\n" + cube,
       {"--constraints_file", "c.txt"},
       {"validator.cpp:n", "n", 1, 0, 1, 1, 1, 1009},
       {"validator.cpp:m", "m", 1, 0, -2147483648LL, -2147483648LL, -2147483648LL, 2147483647}},
  };
  for (const row& r : rows) {
    const verdict got = validate(r.input, r.args);
    EXPECT_EQ(got.status, kValid) << got.reason;
    const std::vector<constraint_line> lines = read_constraints(dir_.read("c.txt"));
    ASSERT_EQ(lines.size(), 2u) << r.args[0];
    EXPECT_TRUE(lines[0] == r.n) << dir_.read("c.txt");
    EXPECT_TRUE(lines[1] == r.m) << dir_.read("c.txt");
  }
  // The bytes, LF-ended on every platform.
  validate(two_cubes, {"--constraints_file", "c.txt", "n_max=10"});
  EXPECT_EQ(dir_.read("c.txt"), "validator.cpp:n n 0 0 2 2 1 10\n"
                                "validator.cpp:m m 0 0 -1 -1 -2147483648 2147483647\n");
}

TEST_F(InputValidator, WritesNoConstraintsForAnInvalidCaseAndRefusesABadFlag) {
  const std::string input = "2 -1\n1 2 3 4 5 6\n";
  const verdict invalid = validate(input, {"--constraints_file", "c.txt"});
  EXPECT_EQ(invalid.status, kInvalid);
  EXPECT_EQ(invalid.reason, "line 3: expected cube 2 of 2, found end of file");
  const verdict out_of_bounds =
      validate("1 0\n1 2 3 4 5 6\n", {"--constraints_file", "c.txt", "m_min=1"});
  EXPECT_EQ(out_of_bounds.status, kInvalid);
  EXPECT_FALSE(dir_.exists("c.txt"));
  struct row {
    std::vector<std::string> args;
    const char* reason;
  };
  const row rows[] = {
      {{"--constraints_file"},
       "input validator: --constraints_file is not followed by a file path"},
      {{"--constraints_file", ""},
       "input validator: --constraints_file is not followed by a file path"},
      {{"--constraints_file", "a.txt", "--constraints_file", "b.txt"},
       "input validator: --constraints_file given twice"},
      {{"--constraints_file=c.txt"},
       "input validator: unknown argument \"--constraints_file=c.txt\"; the known ones are n_min=, "
       "n_max=, m_min= and m_max="},
  };
  const std::string valid = "1 0\n1 2 3 4 5 6\n";
  for (const row& r : rows) {
    const verdict got = validate(valid, r.args);
    EXPECT_EQ(got.status, 1) << r.args[0];
    EXPECT_EQ(got.reason, r.reason) << r.args[0];
  }
  const verdict unwritable = validate(valid, {"--constraints_file", "no_such_dir/c.txt"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.reason.rfind(
                "input validator: cannot write the constraints file \"no_such_dir/c.txt\": ", 0),
            0u)
      << unwritable.reason;
}

// A valid input of a few cubes drawn from `engine`.
std::string small_valid_input(std::mt19937& engine) {
  static const char* const kMs[] = {"0", "1", "-1", "7", "2147483647", "-2147483648"};
  const int n = 1 + static_cast<int>(engine() % 3);
  std::string text = std::to_string(n) + " " + kMs[engine() % 6] + "\n";
  for (int cube = 0; cube < n; ++cube) {
    char labels[] = {'1', '2', '3', '4', '5', '6'};
    for (int left = 6; left > 1; --left) std::swap(labels[left - 1], labels[engine() % left]);
    for (int at = 0; at < 6; ++at) {
      text += labels[at];
      text += at < 5 ? ' ' : '\n';
    }
  }
  return text;
}

TEST_F(InputValidator, GivesTheVerdictAndReasonOfCubecasesStrictReadingOnAnyBytes) {
  // Bytes that make or break the layout, and some that no number holds.
  static const char kBytes[] = {' ', '\t', '\r', '\n', '0',  '1',    '6',   '7',
                                '9', '+',  '-',  'x',  '\0', '\x1a', '\xff'};
  std::mt19937 engine(20261220);
  const int count = 2000;
  std::vector<std::string> inputs;
  std::vector<std::string> expected;  // "" when cubecases reads it as generated
  int valid = 0;
  for (int i = 0; i < count; ++i) {
    std::string input = small_valid_input(engine);
    // One input in eight as drawn; the others flipped, grown or cut a
    // byte at a time, once to three times.
    const int edits = i % 8 == 0 ? 0 : 1 + static_cast<int>(engine() % 3);
    for (int edit = 0; edit < edits; ++edit) {
      const char byte = kBytes[engine() % sizeof kBytes];
      const std::size_t at = engine() % (input.size() + 1);
      const unsigned how = engine() % 3;
      if (how == 0 && at < input.size()) input[at] = byte;
      if (how == 1) input.insert(at, 1, byte);
      if (how == 2 && at < input.size()) input.erase(at, 1);
    }
    const std::string path = dir_.file(std::to_string(i) + ".in");
    dir_.write(std::to_string(i) + ".in", input);
    std::string reason;
    try {
      read_case_file(system_file_system(), path,
                     {case_file_format::generated, /*regular_only=*/true});
    } catch (const failure& error) {
      // "<path>:<line>: <why>", which the validator writes "line <line>: <why>".
      reason = "line " + std::string(error.what()).substr(path.size() + 1);
    }
    valid += reason.empty() ? 1 : 0;
    inputs.push_back(std::move(input));
    expected.push_back(std::move(reason));
  }
  const std::vector<verdict> got = validate_each(inputs.size());
  ASSERT_EQ(got.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const int status = expected[i].empty() ? kValid : kInvalid;
    ASSERT_EQ(got[i].status, status) << ::testing::PrintToString(inputs[i]);
    ASSERT_EQ(got[i].reason, expected[i]) << ::testing::PrintToString(inputs[i]);
    // And the program a judge builds, started on its own, on one input in
    // fifty: the one-process runs judge as it does.
    if (i % 50 == 0) {
      const verdict alone = validate(inputs[i]);
      ASSERT_EQ(alone.status, status) << ::testing::PrintToString(inputs[i]);
      ASSERT_EQ(alone.reason, expected[i]) << ::testing::PrintToString(inputs[i]);
    }
  }
  // Both verdicts were met often.
  EXPECT_GT(valid, count / 10);
  EXPECT_LT(valid, count / 2);
}

}  // namespace
}  // namespace cubecases
