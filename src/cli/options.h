// The command line of cubecases: what it asks for, read and checked, and
// the settings it gives the mode it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generate.h"
#include "init.h"
#include "judge.h"
#include "strength.h"
#include "stress.h"
#include "verify.h"

namespace cubecases {

// The modes, in the order the option table's columns give them: a
// generating run from standard input, from a manifest (--from) or from a
// plan (--plan), then --solve, --verify, --strength, --judge, --stress,
// --version, --help and --init.
enum class run_mode {
  generate,
  from,
  plan,
  solve,
  verify,
  strength,
  judge,
  stress,
  version,
  help,
  init
};

// What a run takes from outside its command line: what the options
// replace when they are not given.
struct run_defaults {
  int processors = 1;            // the threads of a run without -j (--judge: 1)
  std::uint32_t clock_seed = 0;  // the seed of a run without --seed
  std::string version;           // cubecases' own, for the manifest and the page
  bool show_progress = false;    // --judge's progress line, on standard error
};

// A command line that has passed every check: the mode it asks for and
// the settings of that mode, as the options leave them.
struct options {
  run_mode mode = run_mode::generate;
  std::optional<std::string> directory;  // -C DIR: every mode works there
  std::vector<std::string> operands;     // --solve's FILEs, --judge's and --stress' PROGRAMs
  generate_source source;                // generating; `parameters` is the caller's to set
  generate_settings generate;
  int solve_jobs = 1;     // --solve: threads to count on
  std::string init_name;  // --init: the problem's short name
  verify_settings verify;
  strength_settings strength;
  judge_settings judge;
  stress_settings stress;
};

// A command line that asks for nothing cubecases does: a bad value, an
// unknown option, options that do not go together, operands that do not fit.
struct usage_error {
  std::string message;  // empty when getopt_long has already said what is wrong
};

// Reads the command line `argv` (argc words, the program's name first),
// starting from `defaults`.  Throws `usage_error` at the first fault; the
// faults of the options' values come in the order they are given, then two
// modes, then the rest.
options parse_options(int argc, char** argv, const run_defaults& defaults);

}  // namespace cubecases
