// cubecases: writes numbered test cases for the closed-flip counting problem.
//
// The entry point: the command line, and the dispatch to a generating run,
// --solve, --verify, --judge or --stress.

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_file_reader.h"
#include "solve.h"
#include "verify.h"
#include "case_layout.h"
#include "cube.h"
#include "failure.h"
#include "generate.h"
#include "judge.h"
#include "manifest.h"
#include "file_system.h"
#include "process.h"
#include "stress.h"
#include "token_reader.h"

namespace {

using namespace cubecases;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxJobs = 256;
constexpr double kMaxTimeLimit = 3600;
constexpr std::int64_t kMaxMemoryLimit = 1 << 20;  // 1 TB, in MB
// The reference count of --stress is exact for any n; small cases are what
// shrinking is for.
constexpr std::int64_t kMaxStressCubes = 20;

const char kUsage[] =
    "Usage: cubecases [-C DIR] [--layout NAME] [--seed N] [-j N] < PARAMETERS\n"
    "  or:  cubecases [-C DIR] --from MANIFEST [-j N]\n"
    "  or:  cubecases [-C DIR] --solve [-j N] FILE...\n"
    "  or:  cubecases [-C DIR] --verify [--layout NAME] [-j N]\n"
    "  or:  cubecases [-C DIR] --judge [--layout NAME] [--time-limit S] [--memory-limit MB] [--report FILE] [-j N] PROGRAM...\n"
    "  or:  cubecases [-C DIR] --stress [--tries K] [--max-n N] [--seed N] [--time-limit S] [--memory-limit MB] PROGRAM\n"
    "\n"
    "Writes numbered test cases into the current directory.  Standard input\n"
    "holds the number of cases, then n and m for each case; case i gets the\n"
    "input file .i.in (a line \"n m\", then n random cubes) and the answer file\n"
    ".i.out (the count of closed flip sets with at least m flips, modulo\n"
    "1000000007).  Nothing is written to standard output.\n"
    "\n"
    "  -C, --directory DIR  work in DIR (a generating run creates it if missing)\n"
    "      --layout NAME    name the files as NAME: dot (.1.in .1.out, the\n"
    "                       default), kattis (01.in 01.ans), polygon (01 01.a),\n"
    "                       cms (input/input0.txt output/output0.txt)\n"
    "      --seed N         seed the generator with N (0 to 4294967295) instead\n"
    "                       of the clock, so that the same input gives the same\n"
    "                       files\n"
    "      --no-manifest    do not write the manifest cubecases.json\n"
    "      --from MANIFEST  regenerate the set a manifest describes (standard\n"
    "                       input is not read)\n"
    "  -j, --jobs N         count on N threads (1 to 256; default: one per\n"
    "                       processor); --judge: run N cases at once (default 1)\n"
    "      --solve          print the answer of each case input FILE, one per line\n"
    "      --verify         check the test set in the current directory (against\n"
    "                       its manifest, when it has one)\n"
    "      --judge          run each PROGRAM on every case of the set in the\n"
    "                       current directory and give verdicts: AC, WA, TLE,\n"
    "                       MLE, RE; a PROGRAM under a folder named accepted,\n"
    "                       wrong_answer, time_limit_exceeded,\n"
    "                       memory_limit_exceeded or run_time_error is expected\n"
    "                       to get that verdict\n"
    "      --time-limit SECONDS\n"
    "                       CPU time a program may use on a case (default 2; the\n"
    "                       wall clock allows twice that and 1 s more)\n"
    "      --memory-limit MB\n"
    "                       memory a program may use (default 1024)\n"
    "      --report FILE    write the verdicts and times of --judge as JSON\n"
    "      --stress         run PROGRAM on random small cases (seeded by --seed)\n"
    "                       and write the smallest one it fails as\n"
    "                       stress-failure.in and stress-failure.ans\n"
    "      --tries K        cases --stress draws (default 1000)\n"
    "      --max-n N        the most cubes of a --stress case (1 to 20, default 8)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "--judge and --stress run programs with your rights: they are not a sandbox.\n"
    "\n"
    "Exit status: 0 success, 1 an input, output or check failure (for --judge, a\n"
    "program that does not meet its expectation; for --stress, a failing case),\n"
    "2 a usage error.\n";

enum class run_mode { generate, solve, verify, judge, stress, help, version };

struct options {
  run_mode mode = run_mode::generate;
  std::optional<std::uint32_t> seed;
  int jobs = 0;  // 0: one per processor
  std::optional<std::string> directory;
  std::optional<set_layout> layout;
  bool manifest = true;
  std::optional<std::string> from;
  std::vector<std::string> operands;
  judge_limits limits;
  std::optional<std::string> report;
  int tries = 1000;
  int max_n = 8;
};

struct usage_error {
  std::string message;  // empty when getopt_long has already said what is wrong
};

// An option's number: what standard input accepts for a number (a sign,
// leading zeros), within [low, high].
std::int64_t parse_option_number(const char* name, const char* text, std::int64_t low,
                                 std::int64_t high) {
  const whole_number number = parse_whole_number(text, low, high);
  if (number.found != whole_number::kind::value) {
    throw usage_error{std::string(name) + " takes a whole number from " + std::to_string(low) +
                      " to " + std::to_string(high) + ", got " + quote_for_message(text)};
  }
  return number.value;
}

// A time limit: a decimal number of seconds above 0, at most an hour
// ("2", "0.5", "1.25").
double parse_time_limit(const char* text) {
  const std::string given = text;
  const bool decimal = !given.empty() && given.size() <= 16 &&
                       given.find_first_not_of("0123456789.") == std::string::npos &&
                       std::count(given.begin(), given.end(), '.') <= 1 && given != ".";
  double seconds = 0;
  if (decimal) seconds = std::strtod(text, nullptr);
  if (!decimal || !(seconds > 0) || seconds > kMaxTimeLimit) {
    throw usage_error{"--time-limit takes a number of seconds above 0 and at most 3600, got " +
                      quote_for_message(text)};
  }
  return seconds;
}

options parse_options(int argc, char** argv) {
  enum {
    kSeed = 1000, kSolve, kVerify, kVersion, kLayout, kNoManifest, kFrom,
    kJudge, kStress, kTimeLimit, kMemoryLimit, kReport, kTries, kMaxN
  };
  static const struct option kLongOptions[] = {
      {"seed", required_argument, nullptr, kSeed},
      {"jobs", required_argument, nullptr, 'j'},
      {"directory", required_argument, nullptr, 'C'},
      {"layout", required_argument, nullptr, kLayout},
      {"no-manifest", no_argument, nullptr, kNoManifest},
      {"from", required_argument, nullptr, kFrom},
      {"solve", no_argument, nullptr, kSolve},
      {"verify", no_argument, nullptr, kVerify},
      {"judge", no_argument, nullptr, kJudge},
      {"stress", no_argument, nullptr, kStress},
      {"time-limit", required_argument, nullptr, kTimeLimit},
      {"memory-limit", required_argument, nullptr, kMemoryLimit},
      {"report", required_argument, nullptr, kReport},
      {"tries", required_argument, nullptr, kTries},
      {"max-n", required_argument, nullptr, kMaxN},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long names the program by argv[0] in its own messages.
  std::vector<char*> words(argv, argv + argc);
  static char kProgramName[] = "cubecases";
  if (!words.empty()) words[0] = kProgramName;
  words.push_back(nullptr);

  options parsed;
  bool solve = false;
  bool verify = false;
  bool judge = false;
  bool stress = false;
  // The options that only --judge and --stress take, as given.
  std::vector<std::string> run_options;
  bool help = false;
  bool version = false;
  opterr = 1;
  int option;
  while ((option = getopt_long(argc, words.data(), "hj:C:", kLongOptions, nullptr)) != -1) {
    switch (option) {
      case kSeed:
        parsed.seed = static_cast<std::uint32_t>(parse_option_number("--seed", optarg, 0, UINT32_MAX));
        break;
      case 'j': parsed.jobs = static_cast<int>(parse_option_number("--jobs", optarg, 1, kMaxJobs)); break;
      case 'C':
        if (*optarg == '\0') throw usage_error{"--directory needs a directory name"};
        parsed.directory = optarg;
        break;
      case kLayout:
        parsed.layout = layout_named(optarg);
        if (!parsed.layout) {
          throw usage_error{"unknown layout " + quote_for_message(optarg) + " (known layouts: " +
                            known_layout_names() + ")"};
        }
        break;
      case kNoManifest: parsed.manifest = false; break;
      case kFrom:
        if (*optarg == '\0') throw usage_error{"--from needs a manifest file name"};
        parsed.from = optarg;
        break;
      case kSolve: solve = true; break;
      case kVerify: verify = true; break;
      case kJudge: judge = true; break;
      case kStress: stress = true; break;
      case kTimeLimit:
        parsed.limits.time_limit_seconds = parse_time_limit(optarg);
        run_options.emplace_back("--time-limit");
        break;
      case kMemoryLimit:
        parsed.limits.memory_limit_mb =
            static_cast<int>(parse_option_number("--memory-limit", optarg, 1, kMaxMemoryLimit));
        run_options.emplace_back("--memory-limit");
        break;
      case kReport:
        if (*optarg == '\0') throw usage_error{"--report needs a file name"};
        parsed.report = optarg;
        run_options.emplace_back("--report");
        break;
      case kTries:
        parsed.tries = static_cast<int>(parse_option_number("--tries", optarg, 1, INT32_MAX));
        run_options.emplace_back("--tries");
        break;
      case kMaxN:
        parsed.max_n = static_cast<int>(parse_option_number("--max-n", optarg, 1, kMaxStressCubes));
        run_options.emplace_back("--max-n");
        break;
      case 'h': help = true; break;
      case kVersion: version = true; break;
      default: throw usage_error{};  // getopt_long has printed why
    }
  }
  for (int at = optind; at < argc; ++at) parsed.operands.emplace_back(words[at]);

  // Two modes are the first fault, before what either makes of the operands.
  std::vector<const char*> modes;
  for (const auto& [given, name] : {std::pair{solve, "--solve"}, std::pair{verify, "--verify"},
                                    std::pair{judge, "--judge"}, std::pair{stress, "--stress"}}) {
    if (given) modes.push_back(name);
  }
  if (modes.size() > 1 && !help && !version) {
    throw usage_error{std::string(modes[0]) + " and " + modes[1] + " cannot be combined"};
  }
  const char* lone = help ? "--help" : version ? "--version" : verify ? "--verify" : nullptr;
  if (lone && !parsed.operands.empty()) {
    throw usage_error{std::string(lone) + " takes no operand, got " +
                      quote_for_message(parsed.operands.front())};
  }
  if (help) {
    parsed.mode = run_mode::help;
    return parsed;
  }
  if (version) {
    parsed.mode = run_mode::version;
    return parsed;
  }
  if (judge || stress) {
    const char* mode = judge ? "--judge" : "--stress";
    if (parsed.from || !parsed.manifest) {
      throw usage_error{std::string(parsed.from ? "--from" : "--no-manifest") +
                        " applies only to generating, not to " + mode};
    }
    for (const std::string& given : run_options) {
      const bool judge_only = given == "--report";
      const bool stress_only = given == "--tries" || given == "--max-n";
      if ((judge && stress_only) || (stress && judge_only)) {
        throw usage_error{given + " does not apply to " + mode};
      }
    }
    if (judge && parsed.seed) throw usage_error{"--seed does not apply to --judge"};
    if (stress && parsed.layout) throw usage_error{"--layout does not apply to --stress"};
    if (parsed.operands.empty()) throw usage_error{std::string(mode) + " needs a PROGRAM"};
    if (stress && parsed.operands.size() > 1) {
      throw usage_error{"--stress takes one PROGRAM, got also " +
                        quote_for_message(parsed.operands[1])};
    }
    parsed.mode = judge ? run_mode::judge : run_mode::stress;
    return parsed;
  }
  if (!run_options.empty()) {
    throw usage_error{run_options.front() + " applies only to --judge and --stress"};
  }
  if ((solve || verify) && parsed.seed) {
    throw usage_error{std::string("--seed applies only to generating, not to ") +
                      (solve ? "--solve" : "--verify")};
  }
  if ((solve || verify) && (parsed.from || !parsed.manifest)) {
    throw usage_error{std::string(parsed.from ? "--from" : "--no-manifest") +
                      " applies only to generating, not to " + (solve ? "--solve" : "--verify")};
  }
  if (solve && parsed.layout) throw usage_error{"--layout does not apply to --solve"};
  if (parsed.from && (parsed.seed || parsed.layout)) {
    throw usage_error{std::string("--from takes the ") + (parsed.seed ? "seed" : "layout") +
                      " from the manifest: drop " + (parsed.seed ? "--seed" : "--layout")};
  }
  if (solve) {
    if (parsed.operands.empty()) throw usage_error{"--solve needs at least one FILE"};
    parsed.mode = run_mode::solve;
  } else if (!parsed.operands.empty()) {
    throw usage_error{"unexpected operand " + quote_for_message(parsed.operands.front())};
  } else if (verify) {
    parsed.mode = run_mode::verify;
  }
  return parsed;
}

// Standard output carries the results of --solve, --verify, --help and
// --version: a write error there (a full disk, a closed pipe) is a failure
// like any other, and some show only when the stream is closed.
void close_standard_output() {
  // Closed at start, it was opened on the null device: what was written
  // there is lost, as a write to the closed descriptor would have been.
  if (standard_stream_was_closed(1)) {
    throw failure(std::string("standard output: ") + std::strerror(EBADF));
  }
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int saved = errno;
  if (std::fclose(stdout) != 0 || failed) {
    throw failure(std::string("standard output: ") + std::strerror(failed ? saved : errno));
  }
}

// The last components of `directory` ("a/b/c": "a", "b", "c") that do not
// exist yet; none when all exist or a component is "." or "..".  Only '/'
// separates them here: a Windows path written with '\\' is taken as one
// component, so at worst a directory is left that could have been removed.
std::vector<std::string> missing_components(file_system& files, const std::string& directory) {
  std::vector<std::string> missing;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = directory.find('/', begin);
    const std::string part = directory.substr(begin, end - begin);
    if (part == "." || part == "..") return {};
    if (!part.empty() &&
        (!missing.empty() || files.kind_of(directory.substr(0, end)) == file_kind::missing)) {
      missing.push_back(part);
    }
    if (end == std::string::npos) return missing;
    begin = end + 1;
  }
}

// Undoes the directories a generating run created (`created`, the last
// components of the directory it works in, which is the current one) when
// it failed before it wrote in them.  A directory that holds anything
// stays.
void remove_created_directories(file_system& files, const std::vector<std::string>& created) {
  if (created.empty()) return;
  // The cms layout's subdirectories, made by this run before its first case.
  for (const std::string& inner : case_naming(set_layout::cms, 1).directories()) {
    (void)files.remove_directory(inner);
  }
  // Each was created by this run, a real directory: ".." is its parent.
  for (auto name = created.rbegin(); name != created.rend(); ++name) {
    if (!files.change_directory("..").ok() || !files.remove_directory(*name).ok()) return;
  }
}

// The generating run, from a manifest or from standard input.
void generate(const options& parsed, int jobs, file_system& files) {
  generate_settings settings;
  settings.jobs = jobs;
  settings.write_manifest = parsed.manifest;
  settings.version = CUBECASES_VERSION;
  if (parsed.from) {
    // The seed, the layout and the parameters of the set it describes.
    const manifest_listing contents = read_manifest_listing(files, *parsed.from);
    settings.seed = contents.header.seed;
    settings.layout = contents.header.layout;
    const std::unique_ptr<parameter_source> source = parameters_from_manifest(contents);
    generate_cases(*source, settings, files);
    return;
  }
  settings.seed = parsed.seed ? *parsed.seed : static_cast<std::uint32_t>(std::time(nullptr));
  settings.layout = parsed.layout.value_or(set_layout::dot);
  const std::unique_ptr<parameter_source> source = parameters_from_stream(stdin);
  generate_cases(*source, settings, files);
}

int run(const options& parsed) {
  const int jobs = parsed.jobs > 0 ? parsed.jobs : available_processors();
  file_system& files = system_file_system();
  const bool generating = parsed.mode == run_mode::generate;
  if (generating && !parsed.from && standard_stream_was_closed(0)) {
    // Opened on the null device since, it would read as no cases at all.
    throw failure(std::string("standard input: ") + std::strerror(EBADF));
  }
  std::vector<std::string> created;
  if (parsed.directory && parsed.mode != run_mode::help && parsed.mode != run_mode::version) {
    // As if started there: a generating run makes the directory first;
    // --solve and --verify only read, and create nothing.
    os_result entered;
    if (generating) {
      created = missing_components(files, *parsed.directory);
      entered = files.make_directories(*parsed.directory);
    }
    if (entered.ok()) entered = files.change_directory(*parsed.directory);
    if (!entered.ok()) throw failure("cannot work in " + *parsed.directory + ": " + entered.reason());
  }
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
      solve_case_files(parsed.operands, jobs, files, stdout);
      close_standard_output();
      return 0;
    case run_mode::verify: {
      const bool sound = verify_current_directory(verify_settings{jobs, parsed.layout}, files, stdout);
      close_standard_output();
      return sound ? 0 : kExitFailure;
    }
    case run_mode::judge: {
      judge_settings settings;
      settings.limits = parsed.limits;
      settings.jobs = parsed.jobs > 0 ? parsed.jobs : 1;  // comparable times by default
      settings.layout = parsed.layout;
      settings.report = parsed.report;
      settings.show_progress = standard_error_is_terminal();
      const bool met = judge_current_directory(parsed.operands, settings, files, stdout, stderr);
      close_standard_output();
      return met ? 0 : kExitFailure;
    }
    case run_mode::stress: {
      stress_settings settings;
      settings.tries = parsed.tries;
      settings.max_n = parsed.max_n;
      settings.seed = parsed.seed ? *parsed.seed : static_cast<std::uint32_t>(std::time(nullptr));
      settings.limits = parsed.limits;
      const bool passed = stress_program(parsed.operands.front(), settings, files, stdout);
      close_standard_output();
      return passed ? 0 : kExitFailure;
    }
    case run_mode::generate:
      try {
        generate(parsed, jobs, files);
      } catch (const failure&) {
        // A run that failed before it wrote leaves no directory of its own.
        remove_created_directories(files, created);
        throw;
      }
      return 0;
  }
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  options parsed;
  try {
    parsed = parse_options(argc, argv);
  } catch (const usage_error& error) {
    if (!error.message.empty()) std::fprintf(stderr, "cubecases: %s\n", error.message.c_str());
    std::fputs("Try 'cubecases --help' for more information.\n", stderr);
    return kExitUsage;
  }
  try {
    return run(parsed);
  } catch (const failure& error) {
    std::fprintf(stderr, "cubecases: %s\n", error.what());
    return kExitFailure;
  }
}
