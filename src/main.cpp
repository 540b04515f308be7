// cubecases: writes numbered test cases for the closed-flip counting problem.
//
// The entry point: option handling, the case loop of a generating run, and
// the --solve and --verify modes.

#include <getopt.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "case_check.h"
#include "case_files.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "cubecases_types.h"
#include "token_reader.h"

namespace {

using namespace cubecases;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: cubecases [--seed N] < PARAMETERS\n"
    "       cubecases --solve FILE...\n"
    "       cubecases --verify\n"
    "\n"
    "Writes numbered test cases into the current directory.  Standard input\n"
    "holds the number of cases, then n and m for each case; case i gets the\n"
    "input file .i.in (a line \"n m\", then n random cubes) and the answer file\n"
    ".i.out (the count of closed flip sets with at least m flips, modulo\n"
    "1000000007).  Nothing is written to standard output.\n"
    "\n"
    "  --seed N     seed the generator with N (0 to 4294967295) instead of the\n"
    "               clock, so that the same input gives the same files\n"
    "  --solve      print the answer of each case input FILE, one per line\n"
    "  --verify     check the cases .1.in/.1.out, .2.in/.2.out, ... of the\n"
    "               current directory, up to the first missing .i.in\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 an input, output or check failure, 2 a usage error.\n";

enum class run_mode { generate, solve, verify, help, version };

struct options {
  run_mode mode = run_mode::generate;
  std::optional<std::uint32_t> seed;
  std::vector<std::string> files;
};

struct usage_error {
  std::string message;
};

// A seed is an unsigned 32-bit decimal: digits only.
std::uint32_t parse_seed(const char* text) {
  const std::string digits = text;
  std::uint64_t value = 0;
  bool valid = !digits.empty() && digits.size() <= 10;
  for (char c : digits) {
    if (c < '0' || c > '9') valid = false;
    if (valid) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!valid || value > UINT32_MAX) {
    throw usage_error{"--seed takes a whole number from 0 to 4294967295, got " +
                      quote_for_message(digits)};
  }
  return static_cast<std::uint32_t>(value);
}

options parse_options(int argc, char** argv) {
  enum { kSeed = 1, kSolve, kVerify, kHelp, kVersion };
  static const struct option kLongOptions[] = {
      {"seed", required_argument, nullptr, kSeed},  {"solve", no_argument, nullptr, kSolve},
      {"verify", no_argument, nullptr, kVerify},    {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},  {nullptr, 0, nullptr, 0},
  };
  options parsed;
  bool solve = false;
  bool verify = false;
  bool help = false;
  bool version = false;
  opterr = 0;
  int option;
  while ((option = getopt_long(argc, argv, ":", kLongOptions, nullptr)) != -1) {
    switch (option) {
      case kSeed: parsed.seed = parse_seed(optarg); break;
      case kSolve: solve = true; break;
      case kVerify: verify = true; break;
      case kHelp: help = true; break;
      case kVersion: version = true; break;
      case ':': throw usage_error{std::string("option ") + argv[optind - 1] + " needs an argument"};
      default: throw usage_error{std::string("unknown option ") + quote_for_message(argv[optind - 1])};
    }
  }
  for (int at = optind; at < argc; ++at) parsed.files.emplace_back(argv[at]);

  if (help) {
    parsed.mode = run_mode::help;
    return parsed;
  }
  if (version) {
    parsed.mode = run_mode::version;
    return parsed;
  }
  if (solve && verify) throw usage_error{"--solve and --verify cannot be combined"};
  if ((solve || verify) && parsed.seed) {
    throw usage_error{std::string("--seed applies only to generating, not to ") +
                      (solve ? "--solve" : "--verify")};
  }
  if (solve) {
    if (parsed.files.empty()) throw usage_error{"--solve needs at least one FILE"};
    parsed.mode = run_mode::solve;
  } else if (!parsed.files.empty()) {
    throw usage_error{"unexpected argument " + quote_for_message(parsed.files.front())};
  } else if (verify) {
    parsed.mode = run_mode::verify;
  }
  return parsed;
}

// Standard output carries the results of --solve and --verify: a write
// error there (a full disk, a closed pipe) is a failure like any other.
void close_standard_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
    throw failure(std::string("standard output: ") + std::strerror(errno));
  }
}

int read_int(token_reader& reader, int case_number, const char* expected) {
  const int_token token = reader.next_int();
  if (token.found != int_token::kind::value) {
    const std::string where = case_number > 0 ? "case " + std::to_string(case_number) + ": " : "";
    throw failure(where + "expected " + expected + ", found " + describe_found(token));
  }
  return token.value;
}

// Moves a complete case into place under its names.  The old answer file
// goes first, so that a new input file never stands beside an old answer;
// each step reaches the disk before the next, so that this holds even after
// a crash.
void publish_case(int case_number, const std::string& input_text, const std::string& answer_text) {
  const std::string input_name = input_file_name(case_number);
  const std::string answer_name = answer_file_name(case_number);
  staged_file input(input_name, input_text);
  staged_file answer(answer_name, answer_text);
  if (remove_file_if_present(answer_name)) sync_current_directory();
  input.commit();
  sync_current_directory();
  try {
    answer.commit();
  } catch (const failure&) {
    try {
      remove_file_if_present(input_name);
    } catch (const failure&) {
      // The answer's failure is the one to report.
    }
    throw;
  }
}

void generate_cases(std::uint32_t seed) {
  // A write beyond the file size limit should fail and be reported, not
  // end the process.
  ::signal(SIGXFSZ, SIG_IGN);
  token_reader reader(stdin);
  const int case_count = read_int(reader, 0, "the number of cases");
  std::mt19937 engine(seed);
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  cube_case current;
  for (int case_number = 1; case_number <= case_count; ++case_number) {
    current.n = read_int(reader, case_number, "n and m");
    if (!is_supported_cube_count(current.n)) {
      throw failure("case " + std::to_string(case_number) + ": " + unsupported_cube_count(current.n));
    }
    current.m = read_int(reader, case_number, "m");
    std::string input_text = std::to_string(current.n) + " " + std::to_string(current.m) + "\n";
    for (int cube = 0; cube < current.n; ++cube) {
      const cube_line line = draw_cube_line(next_random);
      append_cube_line(input_text, line);
      current.partners[cube] = partners_of(line);
    }
    const int answer = count_closed_flip_sets(current.partners.data(), current.n, current.m);
    publish_case(case_number, input_text, answer_file_text(answer));
  }
  if (case_count > 0) sync_current_directory();
}

void solve_files(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const cube_case read = read_case_file(file);
    std::printf("%d\n", count_closed_flip_sets(read.partners.data(), read.n, read.m));
  }
  close_standard_output();
}

bool verify_directory() {
  const directory_check report = check_current_directory();
  for (const std::string& fault : report.faults) std::printf("%s\n", fault.c_str());
  if (report.cases_checked == 0) {
    std::printf("no cases to check: .1.in is missing\n");
  } else if (report.faults.empty()) {
    std::printf("%d cases checked, all sound\n", report.cases_checked);
  } else {
    std::printf("%d cases checked, %zu faulty\n", report.cases_checked, report.faults.size());
  }
  close_standard_output();
  return report.cases_checked > 0 && report.faults.empty();
}

}  // namespace

int main(int argc, char** argv) {
  options parsed;
  try {
    parsed = parse_options(argc, argv);
  } catch (const usage_error& error) {
    std::fprintf(stderr, "cubecases: %s\nTry 'cubecases --help' for more information.\n",
                 error.message.c_str());
    return kExitUsage;
  }
  try {
    switch (parsed.mode) {
      case run_mode::help:
        std::fputs(kUsage, stdout);
        close_standard_output();
        return 0;
      case run_mode::version:
        std::printf("cubecases %s\n", CUBECASES_VERSION);
        close_standard_output();
        return 0;
      case run_mode::solve:
        solve_files(parsed.files);
        return 0;
      case run_mode::verify:
        return verify_directory() ? 0 : kExitFailure;
      case run_mode::generate:
        generate_cases(parsed.seed ? *parsed.seed : static_cast<std::uint32_t>(std::time(nullptr)));
        return 0;
    }
  } catch (const failure& error) {
    std::fprintf(stderr, "cubecases: %s\n", error.what());
    return kExitFailure;
  }
  return kExitFailure;
}
