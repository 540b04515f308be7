// The invalid inputs of src/validator/invalid_inputs: the validator a
// judge builds refuses each with its reason, cubecases' own reading of a
// case file gives the same reason, and every input a package written by
// --plan holds is accepted within its group's bounds.  All run in one
// process through the batch harness (input_validator_batch.cpp).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "case_file_reader.h"
#include "failure.h"
#include "file_system.h"
#include "invalid_inputs.h"
#include "launcher.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// Exit statuses by which the validator accepts or refuses an input; a run that ends with another
// status matches neither and fails the comparisons below.
constexpr int kValid = 42;
constexpr int kInvalid = 43;

// The -1 a verdict starts with is neither status above, so one never filled in cannot pass for a
// judgement.
struct verdict {
  int status = -1;
  std::string reason;
};

// Takes off at most one line end, LF before CR, so "tab\r\n" and "tab\n" both become "tab". The
// order matters: the CR is last only once the LF is gone. A line feed further in stays and makes a
// reason of two lines differ from the one expected.
std::string without_line_end(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// Runs the validator on each input with its arguments, in one process.
std::vector<verdict> validate_each(const std::vector<std::string>& inputs,
                                   const std::vector<std::vector<std::string>>& arguments) {
  // `arguments` needs an entry for each input, an empty one where there are none, since it is
  // indexed by the input's number unchecked.
  scratch_dir dir;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    dir.write(std::to_string(i) + ".in", inputs[i]);
    std::string lines;
    // The harness splits the file at line feeds, so an argument must not hold one itself.
    for (const std::string& argument : arguments[i]) lines += argument + "\n";
    if (!lines.empty()) dir.write(std::to_string(i) + ".args", lines);
  }
  const run_result run = run_cubecases(
      dir.path(),
      {{dir.path(), std::to_string(inputs.size())}, "", {}, {}, CUBECASES_INPUT_VALIDATOR_BATCH});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  std::vector<verdict> verdicts;
  std::size_t start = 0;
  // The harness prints one status a line in input order, so "42\n43\n" yields verdicts 0 and 1.
  // Text after the last line feed is not read.
  for (std::size_t end = run.out.find('\n'); end != std::string::npos;
       end = run.out.find('\n', start)) {
    const std::string at = std::to_string(verdicts.size());
    // atoi gives 0 for a line that does not start with a number, such as the harness's "cannot
    // open" message, and 0 is neither status.
    verdicts.push_back({std::atoi(run.out.substr(start, end - start).c_str()),
                        without_line_end(dir.read(at + ".err"))});
    start = end + 1;
  }
  // Only an EXPECT, as gtest's ASSERT macros cannot leave a function that returns a value; callers
  // therefore check the size again before they index the result.
  EXPECT_EQ(verdicts.size(), inputs.size()) << run.out;
  return verdicts;
}

TEST(InvalidInputs, AreNamedForFilesOnceEachAndCoverEveryRule) {
  std::set<std::string> names;
  // Several inputs may break the same rule, so repeats are merged here, while a repeated name is
  // an error.
  std::set<std::string> rules;
  for (const invalid_input& input : invalid_inputs()) {
    const std::string name = input.name;
    EXPECT_TRUE(names.insert(name).second) << name;
    // An empty name would pass the loop over its characters without a single check.
    ASSERT_FALSE(name.empty());
    for (const char c : name) {
      // The cast keeps a negative char from islower and isdigit, whose behaviour is undefined for
      // it.
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) ||
                  std::isdigit(static_cast<unsigned char>(c)) || c == '_')
          << name;
    }
    rules.insert(input.rule);
  }
  const std::set<std::string> expected = {"the line n m",
                                          "plain decimal",
                                          "n from 1 to 1009",
                                          "the group's bounds",
                                          "a cube is an arrangement of 1 to 6",
                                          "single spaces",
                                          "line feeds",
                                          "a line of at most 256 bytes",
                                          "n cube lines",
                                          "nothing after the last line"};
  // Equality works both ways: a rule left without an input fails, and so does an input whose rule
  // is not in the list.
  EXPECT_EQ(rules, expected);
}

TEST(InvalidInputs, AreEachRefusedWithTheirReasonAndOnlyForIt) {
  std::vector<std::string> inputs;
  std::vector<std::vector<std::string>> arguments;
  for (const invalid_input& input : invalid_inputs()) {
    inputs.emplace_back(input.bytes);
    arguments.push_back(input.arguments);
  }
  // Those refused for a group's bounds, once more without them: valid.
  std::vector<std::size_t> bounded;
  // The reruns go after the whole list, so the first part of `inputs` keeps the numbering of
  // invalid_inputs(), and `bounded` remembers which entry each rerun came from.
  for (std::size_t i = 0; i < invalid_inputs().size(); ++i) {
    if (invalid_inputs()[i].arguments.empty()) continue;
    bounded.push_back(i);
    inputs.emplace_back(invalid_inputs()[i].bytes);
    arguments.emplace_back();
  }
  const std::vector<verdict> got = validate_each(inputs, arguments);
  ASSERT_EQ(got.size(), inputs.size());
  for (std::size_t i = 0; i < invalid_inputs().size(); ++i) {
    EXPECT_EQ(got[i].status, kInvalid) << invalid_inputs()[i].name;
    EXPECT_EQ(got[i].reason, invalid_inputs()[i].reason) << invalid_inputs()[i].name;
  }
  for (std::size_t k = 0; k < bounded.size(); ++k) {
    // With 10 invalid inputs of which 4 and 7 carry arguments, `bounded` is {4, 7} and got[10] and
    // got[11] are their reruns.
    const verdict& unbounded = got[invalid_inputs().size() + k];
    EXPECT_EQ(unbounded.status, kValid) << invalid_inputs()[bounded[k]].name << unbounded.reason;
  }
}

TEST(InvalidInputs, ReadByCubecasesGiveTheValidatorsReason) {
  scratch_dir dir;
  for (const invalid_input& input : invalid_inputs()) {
    if (!input.arguments.empty()) continue;  // --verify holds a case to its group elsewhere
    dir.write("case.in", std::string(input.bytes));
    const std::string path = dir.file("case.in");
    std::string reason;
    try {
      read_case_file(system_file_system(), path,
                     {case_file_format::generated, /*regular_only=*/true});
    } catch (const failure& error) {
      // "<path>:<line>: <why>", which the validator writes "line <line>: <why>".
      reason = "line " + std::string(error.what()).substr(path.size() + 1);
    }
    EXPECT_EQ(reason, input.reason) << input.name;
  }
}

TEST(InvalidInputs, EveryInputOfAPlannedPackageIsAcceptedWithinItsGroup) {
  scratch_dir dir;
  dir.write("p.toml", "name = \"demo\"\nseed = 3\n"
                      "[[group]]\nname = \"sample\"\ncases = [[3, 0], [2, 5]]\n"
                      "[[group]]\nname = \"small\"\npoints = 40\nn = [1, 10]\nm = [-1, 11]\n"
                      "cases = [[1, -1], [10, 11]]\nrandom = { count = 4 }\n"
                      "[[group]]\nname = \"full\"\npoints = 60\n"
                      "cases = [[1009, 0], [1009, -2147483648]]\n");
  const run_result made = run_cubecases(dir.path(), {{"--plan", "p.toml", "-C", "pkg"}});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The groups' bounds as the plan gives them, and the cases --plan writes.
  struct group {
    const char* folder;
    int cases;
    std::vector<std::string> arguments;
  };
  // The counts follow from the plan: small has 2 listed cases and 4 random ones. full sets no
  // range of its own, so it is held to n from 1 to 1009 and m is left free, which its case with m
  // = -2147483648 needs.
  const group groups[] = {
      {"pkg/data/sample", 2, {}},
      {"pkg/data/secret/small", 6, {"n_min=1", "n_max=10", "m_min=-1", "m_max=11"}},
      {"pkg/data/secret/full", 2, {"n_min=1", "n_max=1009"}},
  };
  std::vector<std::string> inputs;
  std::vector<std::vector<std::string>> arguments;
  std::vector<std::string> names;
  for (const group& g : groups) {
    for (int i = 1; i <= g.cases; ++i) {
      // Numbers start at 01, and the fixed "0" fits groups of up to nine cases.
      names.push_back(std::string(g.folder) + "/0" + std::to_string(i) + ".in");
      inputs.push_back(dir.read(names.back()));
      ASSERT_FALSE(inputs.back().empty()) << names.back();
      arguments.push_back(g.arguments);
    }
  }
  const std::vector<verdict> got = validate_each(inputs, arguments);
  ASSERT_EQ(got.size(), inputs.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // `names`, `inputs` and `arguments` grow together, so the same index gives the file behind a
    // refusal.
    EXPECT_EQ(got[i].status, kValid) << names[i] << ": " << got[i].reason;
  }
}

}  // namespace
}  // namespace cubecases
