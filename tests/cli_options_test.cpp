// End-to-end tests of the command line: usage errors, --help, --version.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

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

// Checks that wrong command lines end with exit code 2, a message and a hint at --help, and that
// --help and --version print and exit with 0. Valid parameters wait on standard input in the usage
// and --help runs, so a call that went on to generate would leave files, which the directory
// checks would catch.
TEST(Usage, ErrorsExitWithTwoAndWriteNothing) {
  // 4294967296 is 2^32, one above the largest seed; "12 " has a valid number at its start but a
  // blank behind it.
  const std::vector<std::vector<std::string>> calls = {
      {"--bogus"},           {"-x"},
      {"--seed"},            {"--seed", "abc"},
      {"--seed", "-1"},      {"--seed", "4294967296"},
      {"--seed", ""},        {"--seed", "12 "},
      {"--solve"},           {"--solve", "--verify", "a.in"},
      {"stray"},             {"--seed", "1", "--verify"},
      {"--verify", "stray"}, {"--help=yes"},
  };
  for (const auto& args : calls) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {args, "1\n1 0\n", {}});
    EXPECT_EQ(run.exit_code, 2) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Try 'cubecases --help'"), std::string::npos) << run.err;
    EXPECT_TRUE(entries(dir).empty());
  }
}

TEST(Usage, HelpAndVersionPrintAndExitZero) {
  scratch_dir dir;
  const run_result help = run_cubecases(dir.path(), {{"--help"}, "1\n1 0\n", {}});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: cubecases", 0), 0u);
  for (const char* option : {"--seed", "--solve", "--verify", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const run_result version = run_cubecases(dir.path(), {{"--version"}, "", {}});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("cubecases ", 0), 0u);
  // Covers both calls, as they share the directory.
  EXPECT_TRUE(entries(dir).empty());
}

}  // namespace
}  // namespace cubecases
