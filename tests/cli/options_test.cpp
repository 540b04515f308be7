// End-to-end tests of the command line: usage errors, --help, --version.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::case_names;
using testing::contains;
using testing::entries;
using testing::expect_sound_case;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;

// Runs the cubecases program with chosen arguments and standard input, and checks its exit code,
// both output streams and what is left in the directory. A test makes a scratch_dir, hands its
// path with {arguments, input} to run_cubecases and compares the fields of the run_result; tables
// of rows do this in a loop. Usage errors are expected to exit with 2, to print a message that
// starts with "cubecases: " and to write no files. kModeLines is crossed with a table of options,
// so a new mode needs its name there and in the sets of the options it takes.
TEST(Usage, ErrorsExitWithTwoAndWriteNothing) {
  // Several rows sit just outside what is accepted: 4294967296 is one above the largest seed,
  // 4294967295, and -1 one below the smallest; "12 " fails for its trailing space. --ver is a
  // prefix of both --verify and --version, so getopt_long cannot complete it.
  const std::vector<std::vector<std::string>> calls = {
      {"--bogus"},
      {"-x"},
      {"--seed"},
      {"--seed", "abc"},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--seed", ""},
      {"--seed", "12 "},
      {"--solve"},
      {"--solve", "--verify", "a.in"},
      {"stray"},
      {"--seed", "1", "--verify"},
      {"--verify", "stray"},
      {"--help=yes"},
      {"--help", "stray"},
      {"--version", "extra"},
      {"-h", "stray"},
      {"--verify=1"},
      {"--ver"},
      {"-hx"},
      {"--jobs", "0"},
      {"-j", "257"},
      {"-j", "two"},
      {"--layout", "icpc"},
      {"--from", "a.json", "--seed", "1"},
      {"--from", "a.json", "--layout", "kattis"},
      {"--solve", "--layout", "cms", "a.in"},
      {"--verify", "--no-manifest"},
      {"--from", ""},
      {"-C", ""},
      {"--solve", "--verify", "x"},
  };
  for (const auto& args : calls) {
    scratch_dir dir;
    // The input is a sound request for one case. If a faulty option were passed over, the run
    // would go on to generate that case, and the check for an empty directory below would catch
    // its files.
    const run_result run = run_cubecases(dir.path(), {args, "1\n1 0\n"});
    EXPECT_EQ(run.exit_code, 2) << args[0];
    EXPECT_EQ(run.out, "");
    // rfind from position 0 matches at the start of the string or nowhere, so a result of 0 means
    // that the text begins with the prefix.
    EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Try 'cubecases --help'"), std::string::npos) << run.err;
    EXPECT_TRUE(entries(dir).empty());
  }
}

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

// --seed in the synopsis of every mode that takes it, and of no other.
TEST(Usage, SynopsisShowsTheSeedOfEachModeThatTakesIt) {
  scratch_dir dir;
  const run_result help = run_cubecases(dir.path(), {{"--help"}, ""});
  ASSERT_EQ(help.exit_code, 0);
  const std::pair<const char*, bool> rows[] = {
      {"Usage: cubecases [-C DIR] [--layout NAME] [--seed N] [--no-manifest] [-j N] < PARAMETERS",
       true},
      {"  or:  cubecases [-C DIR] --from MANIFEST [--no-manifest] [-j N]", false},
      {"  or:  cubecases [-C DIR] --plan FILE [--layout NAME] [--zip FILE] [--seed N] [-j N]",
       true},
      {"  or:  cubecases [-C DIR] --solve [-j N] FILE...", false},
      {"  or:  cubecases [-C DIR] --verify [--layout NAME] [-j N]", false},
  };
  const std::vector<std::string> lines = lines_of(help.out);
  for (const auto& [line, seeded] : rows) {
    // The whole line must be in the output, so what the next check finds in the row's text holds
    // for the printed line too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << help.out;
    EXPECT_EQ(contains(line, "[--seed N]"), seeded) << line;
  }
  for (const char* mode : {"--judge", "--stress"}) {
    // These two modes are found by the start of their line, which leaves the rest of the synopsis
    // free to grow; what is fixed is that --stress shows --seed and --judge does not.
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(std::string("  or:  cubecases [-C DIR] ") + mode, 0) == 0;
    });
    ASSERT_NE(at, lines.end()) << mode;
    EXPECT_EQ(contains(*at, "[--seed N]"), std::string(mode) == "--stress") << *at;
  }
}

// help2man takes an option's words up to two spaces that no '-' follows
// as the option: an option's help that starts on its line with a '-'
// would be read as part of the option.
TEST(Usage, EachOptionsHelpOnItsLineStartsWithAWord) {
  scratch_dir dir;
  const run_result help = run_cubecases(dir.path(), {{"--help"}, ""});
  ASSERT_EQ(help.exit_code, 0);
  int options = 0;
  for (const std::string& line : lines_of(help.out)) {
    const std::size_t start = line.find_first_not_of(' ');
    // An option line is indented by one to six spaces and goes on with '-'. Deeper lines count as
    // continued help: a '-' at column 2 starts an option, a '-' at column 20 does not.
    if (start == std::string::npos || start == 0 || start > 6 || line[start] != '-') continue;
    ++options;
    // The search starts at the option, not at the start of the line, or the indent itself would be
    // taken for the gap.
    const std::size_t gap = line.find("  ", start);
    if (gap == std::string::npos) continue;  // the help starts on the next line
    const std::size_t help_at = line.find_first_not_of(' ', gap);
    ASSERT_NE(help_at, std::string::npos) << line;
    EXPECT_NE(line[help_at], '-') << line;
  }
  // Keeps the test from passing on nothing: if the indents changed and the filter above matched no
  // line, the loop would make no check at all.
  EXPECT_GE(options, 20) << help.out;
}

// getopt_long's own diagnostics, in glibc's wording, under the program's
// name rather than its path.
TEST(Usage, OptionErrorsAreReportedInTheGnuForm) {
  // Each message is the first line of standard error; the hint that follows is added in the
  // comparison below. For -ab the report names a, the first of the two letters.
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {{"-hx"}, "cubecases: invalid option -- 'x'\n"},
      {{"--seed", "5", "-ab"}, "cubecases: invalid option -- 'a'\n"},
      {{"--ver"},
       "cubecases: option '--ver' is ambiguous; possibilities: '--verify' '--version'\n"},
      {{"--verify=1"}, "cubecases: option '--verify' doesn't allow an argument\n"},
      {{"--seed"}, "cubecases: option '--seed' requires an argument\n"},
      {{"-j"}, "cubecases: option requires an argument -- 'j'\n"},
      {{"--bogus"}, "cubecases: unrecognized option '--bogus'\n"},
      {{"--version", "extra"}, "cubecases: --version takes no operand, got \"extra\"\n"},
      {{"--layout", "icpc"},
       "cubecases: unknown layout \"icpc\" (known layouts: dot, kattis, kattis-2025-09, polygon, "
       "cms)\n"},
      {{"--seed", "-1"},
       "cubecases: --seed takes a whole number from 0 to 4294967295, got \"-1\"\n"},
      {{"--from", ""}, "cubecases: --from needs a manifest file name\n"},
      {{"-C", ""}, "cubecases: --directory needs a directory name\n"},
      // Two modes: that is the fault, not the operand either takes or refuses.
      {{"--solve", "--verify", "x"}, "cubecases: --solve and --verify cannot be combined\n"},
      {{"--verify", "--solve", "x"}, "cubecases: --solve and --verify cannot be combined\n"},
      // Two options of one mode that ask for opposite things, in either order.
      {{"--judge", "--first-failure", "--all-cases", "p"},
       "cubecases: --all-cases and --first-failure cannot be combined: one runs every case, the "
       "other stops at the first failure\n"},
  };
  for (const auto& [args, message] : rows) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {args, ""});
    EXPECT_EQ(run.exit_code, 2) << args[0];
    // Under glibc the whole of standard error is compared. Elsewhere the prefix alone is checked,
    // for every row, including those whose message is the program's own and not getopt_long's.
    if (testing::kGlibc) {
      EXPECT_EQ(run.err, message + "Try 'cubecases --help' for more information.\n") << args[0];
    } else {
      // Other C libraries word getopt_long's messages their own way.
      EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << run.err;
    }
  }
}

TEST(Usage, ShortHelpIsLongHelp) {
  scratch_dir dir;
  const run_result help = run_cubecases(dir.path(), {{"-h"}, ""});
  EXPECT_EQ(help.exit_code, 0);
  // Compares the complete output with a fresh run of --help, so the two spellings cannot drift
  // apart unnoticed.
  EXPECT_EQ(help.out, run_cubecases(dir.path(), {{"--help"}, ""}).out);
  for (const char* option : {"--directory", "--layout", "--no-manifest", "--from", "--jobs"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// A command line of each mode, and where an option goes in it: after the
// words of `before`, before those of `after`.  Each run ends soon when the
// line is accepted: nothing to generate, no manifest, plan, set or program.
struct mode_line {
  // The name looked up in option_case::modes below, so it must be spelled the same there. It is
  // not put on the command line.
  const char* mode;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

// The named files do not exist in a fresh directory, so an accepted line that needs one fails soon
// after its options are read, but not with exit code 2. That difference is what tells acceptance
// from refusal.
const mode_line kModeLines[] = {
    {"generate", {}, {}},
    {"from", {"--from", "missing.json"}, {}},
    {"plan", {"--plan", "missing.toml"}, {}},
    {"solve", {"--solve"}, {"missing.in"}},
    {"verify", {"--verify"}, {}},
    {"judge", {"--judge"}, {"missing"}},
    {"stress", {"--stress"}, {"missing"}},
    {"help", {"--help"}, {}},
    {"version", {"--version"}, {}},
};

// Each option with a sound value, and the modes that take it: with any
// other, the line is a usage error that names the option.  (--help and
// --version take every option, in the last two columns; the modes that
// cannot be combined are among the usage errors above.)
TEST(Usage, EachOptionIsTakenByItsModesAndRefusedByTheOthers) {
  struct option_case {
    std::vector<std::string> words;
    std::set<std::string> modes;
  };
  const std::set<std::string> all = {"generate", "from",   "plan", "solve",  "verify",
                                     "judge",    "stress", "help", "version"};
  // --from and --plan list "generate" because adding them to a bare line turns it into their own
  // mode. --from lists "from" as well, so giving it twice is accepted; --plan leaves "from" out
  // because the two cannot be combined.
  const option_case rows[] = {
      {{"-C", "sub"}, all},
      {{"--directory", "sub"}, all},
      {{"--layout", "kattis"}, {"generate", "plan", "verify", "judge", "help", "version"}},
      {{"--seed", "7"}, {"generate", "plan", "stress", "help", "version"}},
      {{"--no-manifest"}, {"generate", "from", "help", "version"}},
      {{"--from", "other.json"}, {"generate", "from", "help", "version"}},
      {{"--plan", "other.toml"}, {"generate", "plan", "help", "version"}},
      {{"-j", "2"},
       {"generate", "from", "plan", "solve", "verify", "judge", "stress", "help", "version"}},
      {{"--time-limit", "1.5"}, {"judge", "stress", "help", "version"}},
      {{"--memory-limit", "64"}, {"judge", "stress", "help", "version"}},
      {{"--resident-memory"}, {"judge", "stress", "help", "version"}},
      {{"--report", "report.json"}, {"judge", "help", "version"}},
      {{"--html", "judge.html"}, {"judge", "help", "version"}},
      {{"--first-failure"}, {"judge", "help", "version"}},
      {{"--write-time-limit"}, {"judge", "help", "version"}},
      {{"--tries", "3"}, {"stress", "help", "version"}},
      {{"--max-n", "3"}, {"stress", "help", "version"}},
  };
  for (const option_case& row : rows) {
    for (const mode_line& mode : kModeLines) {
      // The words go in as before, option, after: -C sub on the solve line gives --solve -C sub
      // missing.in, with the operand last. The 17 rows and 9 modes make 153 runs.
      std::vector<std::string> args = mode.before;
      args.insert(args.end(), row.words.begin(), row.words.end());
      args.insert(args.end(), mode.after.begin(), mode.after.end());
      scratch_dir dir;
      const run_result run = run_cubecases(dir.path(), {args, "0\n"});
      const std::string what = row.words[0] + " with " + mode.mode;
      // An accepted run may still fail, for a missing file say, so a nonzero code alone proves
      // nothing. Exit code 2 or the usage hint counts as refusal, and an accepted line must show
      // neither.
      const bool refused = run.exit_code == 2 || contains(run.err, "Try 'cubecases --help'");
      if (row.modes.count(mode.mode) == 1) {
        EXPECT_FALSE(refused) << what << ": " << run.err;
        continue;
      }
      EXPECT_EQ(run.exit_code, 2) << what;
      EXPECT_EQ(run.out, "") << what;
      EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << what << ": " << run.err;
      // The option by its long name, however it was given.
      const std::string named = row.words[0] == "-C"   ? "--directory"
                                : row.words[0] == "-j" ? "--jobs"
                                                       : row.words[0];
      EXPECT_TRUE(contains(lines_of(run.err).front(), named)) << what << ": " << run.err;
      EXPECT_TRUE(entries(dir).empty()) << what;
    }
  }
}

// The words of each refusal, and which fault of a line comes first.
TEST(Usage, RefusalsNameTheFirstFaultInTheirOwnWords) {
  // The messages are the text between the program's prefix and the hint. Order by kind shows in
  // --judge --seed 1 --max-n 3 --tries 2: --seed comes first on the line, yet --max-n is named,
  // and before --tries because it was given first.
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {{"--tries", "3"}, "--tries applies only to --judge and --stress"},
      {{"--judge", "--from", "m.json", "p"}, "--from applies only to generating, not to --judge"},
      {{"--verify", "--seed", "1"}, "--seed does not apply to --verify"},
      {{"--solve", "--seed", "1", "a.in"}, "--seed does not apply to --solve"},
      {{"--plan", "p.toml", "--from", "m.json"}, "--plan and --from cannot be combined"},
      {{"--judge", "--tries", "3", "p"}, "--tries does not apply to --judge"},
      {{"--stress", "--html", "h.html", "p"}, "--html does not apply to --stress"},
      {{"--judge", "--seed", "1", "p"}, "--seed does not apply to --judge"},
      {{"--stress", "--layout", "cms", "p"}, "--layout does not apply to --stress"},
      {{"--solve", "--layout", "cms", "a.in"}, "--layout does not apply to --solve"},
      {{"--plan", "p.toml", "--no-manifest"},
       "--no-manifest does not apply to --plan: a problem keeps its manifest"},
      {{"--from", "m.json", "--layout", "cms"},
       "--from takes the layout from the manifest: drop --layout"},
      {{"--solve"}, "--solve needs at least one FILE"},
      {{"--judge"}, "--judge needs a PROGRAM"},
      {{"--stress"}, "--stress needs a PROGRAM"},
      {{"--stress", "a", "b"}, "--stress takes one PROGRAM, got also \"b\""},
      {{"x"}, "unexpected operand \"x\""},
      // Two faults: the first by kind, and within a kind the first given
      // but for the options of generating, which keep their own order.
      {{"--max-n", "3", "--solve", "--tries", "3", "--seed", "1", "a.in"},
       "--max-n applies only to --judge and --stress"},
      {{"--judge", "--seed", "1", "--max-n", "3", "--tries", "2", "p"},
       "--max-n does not apply to --judge"},
      {{"--judge", "--tries", "2", "--no-manifest", "p"},
       "--no-manifest applies only to generating, not to --judge"},
      {{"--solve", "--seed", "1", "--no-manifest", "--plan", "p.toml", "a.in"},
       "--plan applies only to generating, not to --solve"},
      {{"--verify", "--seed", "1", "--no-manifest"},
       "--no-manifest applies only to generating, not to --verify"},
      {{"--solve", "--no-manifest", "--plan", "p.toml", "a.in"},
       "--plan applies only to generating, not to --solve"},
      {{"--from", "m.json", "--layout", "cms", "--seed", "1"},
       "--from takes the seed from the manifest: drop --seed"},
      {{"--plan", "p.toml", "--no-manifest", "--from", "m.json"},
       "--plan and --from cannot be combined"},
      {{"--stress", "--layout", "cms", "--report", "r.json"},
       "--report does not apply to --stress"},
      {{"--verify", "x", "--tries", "3"}, "--verify takes no operand, got \"x\""},
      {{"--tries", "3", "x"}, "--tries applies only to --judge and --stress"},
  };
  for (const auto& [args, message] : rows) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {args, ""});
    EXPECT_EQ(run.exit_code, 2) << message;
    // Standard error is compared whole, so a second complaint or a changed hint fails too. No
    // glibc branch is needed as above: cubecases words these messages itself.
    EXPECT_EQ(run.err,
              "cubecases: " + message + "\nTry 'cubecases --help' for more information.\n");
  }
}

// --seed reads a number as standard input does: a sign, leading zeros.
TEST(Seed, AcceptsWhatStandardInputAcceptsForANumber) {
  // One case with n = 5 and m = 1. The request is the same in each run, so equal files show that
  // the spellings below were read as the same seed, 5.
  const std::string input = "1\n5 1\n";
  scratch_dir plain;
  ASSERT_EQ(run_cubecases(plain.path(), {{"--seed", "5"}, input}).exit_code, 0);
  // The last spelling has far more digits than 4294967295, yet its value is 5: the limit is on the
  // value, not on the length.
  for (const char* seed : {"+5", "0005", "+000000000000000000000000000005"}) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{"--seed", seed}, input});
    ASSERT_EQ(run.exit_code, 0) << seed << run.err;
    EXPECT_EQ(dir.read(".1.in"), plain.read(".1.in")) << seed;
  }
}

}  // namespace
}  // namespace cubecases
