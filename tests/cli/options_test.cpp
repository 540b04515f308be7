// End-to-end tests of the command line: usage errors, --help, --version.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::case_names;
using testing::entries;
using testing::expect_sound_case;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;

// The standard input given here is a valid one-case request, so a command line wrongly taken as a
// generating run would succeed and leave files behind, which the checks on the exit code and the
// directory would catch.
TEST(Usage, ErrorsExitWithTwoAndWriteNothing) {
  // Each row needs at least one argument, because args[0] labels a failure. Several rows sit just
  // past a limit or a rule: 4294967296 is one more than the largest seed, 4294967295, "12 " has a
  // trailing blank, and "--ver" is a prefix of both --verify and --version.
  const std::vector<std::vector<std::string>> calls = {
      {"--bogus"},           {"-x"},
      {"--seed"},            {"--seed", "abc"},
      {"--seed", "-1"},      {"--seed", "4294967296"},
      {"--seed", ""},        {"--seed", "12 "},
      {"--solve"},           {"--solve", "--verify", "a.in"},
      {"stray"},             {"--seed", "1", "--verify"},
      {"--verify", "stray"}, {"--help=yes"},
      {"--help", "stray"},   {"--version", "extra"},
      {"-h", "stray"},       {"--verify=1"},
      {"--ver"},             {"-hx"},
      {"--jobs", "0"},       {"-j", "257"},
      {"-j", "two"},         {"--layout", "icpc"},
      {"--from", "a.json", "--seed", "1"},
      {"--from", "a.json", "--layout", "kattis"},
      {"--solve", "--layout", "cms", "a.in"},
      {"--verify", "--no-manifest"},
      {"--from", ""},        {"-C", ""},
      {"--solve", "--verify", "x"},
  };
  for (const auto& args : calls) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {args, "1\n1 0\n"});
    EXPECT_EQ(run.exit_code, 2) << args[0];
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can match only at the start of the string, so this is a "starts with"
    // test.
    EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Try 'cubecases --help'"), std::string::npos) << run.err;
    EXPECT_TRUE(entries(dir).empty());
  }
}

// Both runs share one directory, so the single check at the end covers them both. The help run
// gets valid parameters on standard input, which must stay unused.
TEST(Usage, HelpAndVersionPrintAndExitZero) {
  scratch_dir dir;
  const run_result help = run_cubecases(dir.path(), {{"--help"}, "1\n1 0\n"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: cubecases", 0), 0u);
  for (const char* option : {"--seed", "--solve", "--verify", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const run_result version = run_cubecases(dir.path(), {{"--version"}, ""});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("cubecases ", 0), 0u);
  EXPECT_TRUE(entries(dir).empty());
}

// getopt_long's own diagnostics, in glibc's wording, under the program's
// name rather than its path.
TEST(Usage, OptionErrorsAreReportedInTheGnuForm) {
  // Each message leaves out the hint line that follows it, which the check below appends. In "-hx"
  // the bad letter wins although -h stands before it, so help must not be printed until the whole
  // command line has been parsed. "-ab" reports only 'a', the first fault.
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {{"-hx"}, "cubecases: invalid option -- 'x'\n"},
      {{"--seed", "5", "-ab"}, "cubecases: invalid option -- 'a'\n"},
      {{"--ver"}, "cubecases: option '--ver' is ambiguous; possibilities: '--verify' '--version'\n"},
      {{"--verify=1"}, "cubecases: option '--verify' doesn't allow an argument\n"},
      {{"--seed"}, "cubecases: option '--seed' requires an argument\n"},
      {{"-j"}, "cubecases: option requires an argument -- 'j'\n"},
      {{"--bogus"}, "cubecases: unrecognized option '--bogus'\n"},
      {{"--version", "extra"}, "cubecases: --version takes no operand, got \"extra\"\n"},
      {{"--layout", "icpc"},
       "cubecases: unknown layout \"icpc\" (known layouts: dot, kattis, polygon, cms)\n"},
      {{"--seed", "-1"}, "cubecases: --seed takes a whole number from 0 to 4294967295, got \"-1\"\n"},
      {{"--from", ""}, "cubecases: --from needs a manifest file name\n"},
      {{"-C", ""}, "cubecases: --directory needs a directory name\n"},
      // Two modes: that is the fault, not the operand either takes or refuses.
      {{"--solve", "--verify", "x"}, "cubecases: --solve and --verify cannot be combined\n"},
      {{"--verify", "--solve", "x"}, "cubecases: --solve and --verify cannot be combined\n"},
  };
  for (const auto& [args, message] : rows) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {args, ""});
    EXPECT_EQ(run.exit_code, 2) << args[0];
    // The exact comparison covers the rows worded by the program itself too, so away from glibc
    // those are checked only for their prefix and exit code.
    if (testing::kGlibc) {
      EXPECT_EQ(run.err, message + "Try 'cubecases --help' for more information.\n") << args[0];
    } else {
      // Other C libraries word getopt_long's messages their own way.
      EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << run.err;
    }
  }
}

// The options looked for here complement those of the --help test above, and since both spellings
// must print the same text, the two lists together apply to either one.
TEST(Usage, ShortHelpIsLongHelp) {
  scratch_dir dir;
  const run_result help = run_cubecases(dir.path(), {{"-h"}, ""});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, run_cubecases(dir.path(), {{"--help"}, ""}).out);
  for (const char* option : {"--directory", "--layout", "--no-manifest", "--from", "--jobs"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// --seed reads a number as standard input does: a sign, leading zeros.
TEST(Seed, AcceptsWhatStandardInputAcceptsForANumber) {
  // The parameters stay the same in all runs, so a difference in the generated file can come only
  // from how the seed was read.
  const std::string input = "1\n5 1\n";
  scratch_dir plain;
  ASSERT_EQ(run_cubecases(plain.path(), {{"--seed", "5"}, input}).exit_code, 0);
  // The last spelling has far more digits than the ten of 4294967295. It must still read as 5, so
  // a limit on the length of the text cannot stand in for a limit on the value.
  for (const char* seed : {"+5", "0005", "+000000000000000000000000000005"}) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{"--seed", seed}, input});
    ASSERT_EQ(run.exit_code, 0) << seed << run.err;
    EXPECT_EQ(dir.read(".1.in"), plain.read(".1.in")) << seed;
  }
}

}  // namespace
}  // namespace cubecases
