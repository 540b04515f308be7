// The command line of cubecases: what it asks for, read and checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "case_layout.h"
#include "judge.h"

namespace cubecases {

enum class run_mode { generate, solve, verify, judge, stress, help, version };

// A command line that has passed every check: the mode it asks for and
// what it gives that mode.
struct options {
  run_mode mode = run_mode::generate;
  std::optional<std::uint32_t> seed;
  int jobs = 0;  // 0: one per processor
  std::optional<std::string> directory;
  std::optional<set_layout> layout;
  bool manifest = true;
  std::optional<std::string> from;
  std::optional<std::string> plan;  // a generating run from a problem's plan
  std::vector<std::string> operands;
  judge_limits limits;
  bool time_limit_given = false;    // --time-limit, else a problem's own or the default
  bool memory_limit_given = false;  // --memory-limit, likewise
  std::optional<std::string> report;
  std::optional<std::string> html;  // --judge: the page of the judging
  bool first_failure = false;  // --judge: stop each program at its first case not AC
  bool write_time_limit = false;  // --judge: record the limit found in the package
  int tries = 1000;
  int max_n = 8;
};

// A command line that asks for nothing cubecases does: a bad value, an
// unknown option, options that do not go together, operands that do not fit.
struct usage_error {
  std::string message;  // empty when getopt_long has already said what is wrong
};

// Reads the command line `argv` (argc words, the program's name first).
// Throws `usage_error` at the first fault; the faults of the options' values
// come in the order they are given, then two modes, then the rest.
options parse_options(int argc, char** argv);

}  // namespace cubecases
