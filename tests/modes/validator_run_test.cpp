// The input validator of a legacy Kattis package built and run on
// cubecases' invalid inputs and on the package's cases: the validator
// cubecases writes, the same with a rule taken out by hand, one that does
// not build, and machines without a compiler.

#include "validator_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "environment_override.h"
#include "process.h"
#include "scratch_dir.h"
#include "test_platform.h"
#include "validator_source.h"

namespace cubecases {
namespace {

using testing::environment_override;
using testing::inside;
using testing::kWindows;
using testing::scratch_dir;

// Relative to the package's root: write_package puts it under the scratch directory, run_in hands
// it over as it stands, and the expected faults about the validator begin with it.
const char kFolder[] = "input_validators/cubecases";

// Two cubes that each pair 1-6, 2-5 and 3-4, m = 0.
const char kTwoCubes[] = "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n";

// `text` with each of `edits` (what, by what) made once, or "" when one
// finds nothing to edit.
std::string edited(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& edits) {
  // The edits go in order, each on the text the one before left, and each replaces the first match
  // only.
  for (const auto& [what, by] : edits) {
    const std::size_t at = text.find(what);
    // An empty text lets the caller tell an edit that no longer matches the validator's source
    // from one that was made; otherwise the unedited validator would run and the test would blame
    // the wrong thing.
    if (at == std::string::npos) return "";
    text.replace(at, what.size(), by);
  }
  return text;
}

// A package in `dir` whose validator is `source`, with the case
// data/secret/01.in (two cubes).
void write_package(const scratch_dir& dir, const std::string& source) {
  // Folders that already exist are no error here, so a test may call this twice on one directory
  // to swap the validator's source.
  std::filesystem::create_directories(scratch_dir::native(dir.file(kFolder)));
  std::filesystem::create_directories(scratch_dir::native(dir.file("data/secret")));
  dir.write(std::string(kFolder) + "/validator.cpp", source);
  dir.write("data/secret/01.in", kTwoCubes);
}

// The folder and the case paths are relative, so the run has to happen with the package as the
// working directory. `here` needs its name: an unnamed temporary would be gone before the
// validator ran.
validator_findings run_in(const scratch_dir& dir, const std::vector<validated_case>& cases) {
  inside here(dir.path());
  return run_package_validator(system_file_system(), kFolder, cases);
}

// Asks the same question as a build would need answered, so that tests that build a validator are
// skipped, not failed, where there is no compiler. The reason in `why_not` is dropped.
bool has_compiler() {
  std::string why_not;
  return find_cxx_compiler(why_not).has_value();
}

TEST(ValidatorRun, TheValidatorCubecasesWritesRejectsEveryInvalidInputAndAcceptsTheCases) {
  if (!has_compiler()) GTEST_SKIP() << "no C++ compiler on this machine";
  scratch_dir dir;
  write_package(dir, input_validator_source());
  // The same case runs without flags and with both bounds at 2. Its n is 2, so it sits on each
  // bound, and a validator that took the bounds as exclusive would reject it.
  const validator_findings found =
      run_in(dir, {{"data/secret/01.in", {}}, {"data/secret/01.in", {"n_min=2", "n_max=2"}}});
  EXPECT_EQ(found.faults, std::vector<std::string>{});
  EXPECT_EQ(found.notes, std::vector<std::string>{});
  // Only the start is compared, since the rest names the compiler, which differs between machines.
  EXPECT_EQ(found.summary.rfind("the validator rejects all 40 invalid inputs (built with ", 0), 0u)
      << found.summary;
}

TEST(ValidatorRun, NamesEachInvalidInputAnEditedValidatorAccepts) {
  if (!has_compiler()) GTEST_SKIP() << "no C++ compiler on this machine";
  const std::string ours = input_validator_source();
  struct row {
    const char* what;
    std::string source;
    std::vector<std::string> faults;
  };
  const std::string accepts = std::string(kFolder) + ": accepts the invalid input ";
  // In the first row n = -1 would return at the new early exit and n = 0 passes the one check
  // left, so both inputs get through. In the second an argument count of 1 covers the program's
  // name alone: the flags are never read, and the four inputs that break only the group's bounds
  // are accepted.
  const row rows[] = {
      {"n of 0 and below let through",
       edited(ours,
              {{"inline constexpr int kMinCubes = 1;", "inline constexpr int kMinCubes = -9;"},
               {"if (n < kMinCubes || n > kMaxCubes) {",
                "if (n < 0) return {};\n  if (n > kMaxCubes) {"}}),
       {accepts + "n_zero (n from 1 to 1009)", accepts + "n_negative (n from 1 to 1009)"}},
      {"the group's bounds ignored",
       edited(ours, {{"read_arguments(argc, argv,", "read_arguments(1, argv,"}}),
       {accepts + "n_below_group (the group's bounds)",
        accepts + "n_above_group (the group's bounds)",
        accepts + "m_below_group (the group's bounds)",
        accepts + "m_above_group (the group's bounds)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_FALSE(r.source.empty());
    scratch_dir dir;
    write_package(dir, r.source);
    const validator_findings found = run_in(dir, {{"data/secret/01.in", {}}});
    EXPECT_EQ(found.faults, r.faults);
    // A summary comes only with a run free of faults; both rows expect faults, so it has to be
    // empty.
    EXPECT_EQ(found.summary.empty(), !r.faults.empty()) << found.summary;
  }
}

TEST(ValidatorRun, NamesACaseTheValidatorRejectsAndAValidatorThatFailsOnEveryInput) {
  if (!has_compiler()) GTEST_SKIP() << "no C++ compiler on this machine";
  scratch_dir dir;
  write_package(dir, input_validator_source());
  // The case has n = 2, above the flag's bound of 1, so a correct validator rejects it and the
  // fault falls on the case and its flags.
  validator_findings found = run_in(dir, {{"data/secret/01.in", {"n_max=1"}}});
  EXPECT_EQ(found.faults, std::vector<std::string>{
                              "data/secret/01.in: the validator rejects it (status 43), with the "
                              "flags n_max=1"});
  // Status 1 is the validator's own fault, never a verdict.
  write_package(dir, "int main() { return 1; }\n");
  found = run_in(dir, {{"data/secret/01.in", {}}});
  // One fault for each of the 40 invalid inputs and one for the case, in that order, which is why
  // the case is looked for at the back. This is an assertion because front() and back() need a
  // vector that is not empty.
  ASSERT_EQ(found.faults.size(), 41u);
  EXPECT_EQ(found.faults.front(), std::string(kFolder) +
                                      ": exits with status 1 on the invalid input empty_file (the "
                                      "line n m), where it must reject it with status 43");
  EXPECT_EQ(found.faults.back(), "data/secret/01.in: the validator exits with status 1 on it, "
                                 "with no flags");
}

TEST(ValidatorRun, AValidatorThatDoesNotBuildIsAFault) {
  if (!has_compiler()) GTEST_SKIP() << "no C++ compiler on this machine";
  scratch_dir dir;
  // The missing semicolon is what stops the build.
  write_package(dir, "int main() { return 42 }\n");
  const validator_findings found = run_in(dir, {{"data/secret/01.in", {}}});
  // A failed build is reported once, with no further fault for the inputs and the case that could
  // not be run.
  ASSERT_EQ(found.faults.size(), 1u);
  const std::string& fault = found.faults.front();
  EXPECT_EQ(fault.rfind(std::string(kFolder) + ": does not build with ", 0), 0u) << fault;
  const std::string end = " -O2 -std=gnu++17: the compiler exits with status 1";
  // The minimum keeps the subtraction from wrapping below zero when the fault is shorter than
  // `end`; substr would then throw instead of letting the comparison fail and print the fault.
  EXPECT_EQ(fault.substr(fault.size() - std::min(fault.size(), end.size())), end) << fault;
  EXPECT_EQ(found.summary, "");
}

TEST(ValidatorRun, WithoutACompilerTheRunIsSkippedWithANote) {
  struct row {
    const char* path;
    const char* cxx;
    const char* note;
  };
  const std::string skipped =
      "note: the validator was not run on the invalid inputs and the cases: ";
  // An empty path stands for the scratch directory, which exists but holds no compiler. The blank
  // CXX of the second row counts as unset, and in the third only the first word is looked up,
  // though the note quotes the whole value.
  const row rows[] = {
      {"/nonexistent", "", "no C++ compiler on PATH (c++, g++, clang++) and CXX is not set"},
      {"/nonexistent", " \t ", "no C++ compiler on PATH (c++, g++, clang++) and CXX is not set"},
      {"", "nvc++ -O3", "CXX is nvc++ -O3, and nvc++ is not found"},
      {"", "/nonexistent/c++", "CXX is /nonexistent/c++, and /nonexistent/c++ is not found"},
  };
  scratch_dir dir;
  write_package(dir, input_validator_source());
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.path) + ", CXX=" + r.cxx);
    // Both overrides have to be alive during run_in, as either variable could otherwise lead to a
    // real compiler of the machine.
    const environment_override cxx("CXX", r.cxx);
    const environment_override path("PATH", *r.path != '\0' ? r.path : dir.path());
    const validator_findings found = run_in(dir, {{"data/secret/01.in", {}}});
    EXPECT_EQ(found.faults, std::vector<std::string>{});
    EXPECT_EQ(found.notes, std::vector<std::string>{skipped + r.note});
    EXPECT_EQ(found.summary, "");
  }
}

TEST(ValidatorRun, AFolderWithoutASourceLeavesNothingToRun) {
  scratch_dir dir;
  std::filesystem::create_directories(scratch_dir::native(dir.file(kFolder)));
  dir.write(std::string(kFolder) + "/README", "the validator goes here\n");
  // No compiler check comes first: without a source there is nothing to build, so not even the
  // note about a missing compiler is expected.
  const validator_findings found = run_in(dir, {});
  EXPECT_TRUE(found.faults.empty() && found.notes.empty() && found.summary.empty());
}

TEST(ValidatorRun, CxxWithArgumentsIsRunWithThemAndNamedInTheSummary) {
  // CXX names g++ below, so g++ itself must be there; has_compiler() would be content with another
  // one.
  if (kWindows || find_program_on_path("g++").empty()) GTEST_SKIP() << "no g++ on PATH";
  scratch_dir dir;
  write_package(dir, input_validator_source());
  {
    // -DNDEBUG changes nothing; -Werror=undef would fail on no line.
    const environment_override cxx("CXX", "g++  -DNDEBUG");
    const validator_findings found = run_in(dir, {{"data/secret/01.in", {}}});
    EXPECT_EQ(found.faults, std::vector<std::string>{});
    // The value is split into words to run it but quoted as it was set, with both spaces.
    EXPECT_EQ(found.summary,
              "the validator rejects all 40 invalid inputs (built with $CXX (g++  -DNDEBUG))");
  }
  // A word that the compiler refuses shows that the words reach it.
  const environment_override cxx("CXX", "g++ --no-such-option");
  const validator_findings found = run_in(dir, {{"data/secret/01.in", {}}});
  EXPECT_EQ(found.faults,
            std::vector<std::string>{std::string(kFolder) +
                                     ": does not build with $CXX (g++ --no-such-option) -O2 "
                                     "-std=gnu++17: the compiler exits with status 1"});
}

}  // namespace
}  // namespace cubecases
