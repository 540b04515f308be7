/*
 * Holds the command line as data: one table row per option, with its help, its fit to each mode
 * and the reader that takes its value, plus tables of the modes and of options that exclude each
 * other. A reader checks the text it is given, throws usage_error when it will not do, and
 * otherwise stores the result in `options`. Readers are not told which mode runs, so a value
 * several modes use is copied into the settings of each, and the fit columns say where an option
 * belongs. The completion generator walks the same option table, so a new row reaches it too.
 */
#include "option_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "case_layout.h"
#include "cube.h"
#include "problem_rules.h"
#include "token_reader.h"

namespace cubecases {
namespace {

// The help of --jobs gives this bound as 256 in its own words, so a change here needs that text
// changed as well.
constexpr int kMaxJobs = 256;
// Any n a case may have: a fault may show only on the largest cases.
constexpr std::int64_t kMaxStressCubes = kMaxCubes;

// ---- Reading the values -----------------------------------------------------

// An option's number: what standard input accepts for a number (a sign,
// leading zeros), within [low, high].
std::int64_t number_of(const std::string& spelled, const char* text, std::int64_t low,
                       std::int64_t high) {
  // The range goes into the parse itself, so a number outside it comes back as something other
  // than a value, and gets the same message as text that is no number.
  const whole_number number = parse_whole_number(text, low, high);
  if (number.found != whole_number::kind::value) {
    // main catches usage_error while the options are parsed, prints the message and exits with
    // status 2, before any run has started.
    throw usage_error{spelled + " takes a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", got " + quote_for_message(text)};
  }
  // Callers cast this to int or std::uint32_t without a further check, so the `high` they pass has
  // to fit the type they cast to.
  return number.value;
}

// A name an option needs: any text but the empty one.
std::string name_of(const std::string& spelled, const char* text, const char* what) {
  // An empty argument, as in --report "", stops here; otherwise the optional file fields of
  // --judge would count as set while naming nothing.
  if (*text == '\0') throw usage_error{spelled + " needs " + what};
  return text;
}

// Kept twice because the two kinds of run get it by different ways: run_in_existing_directory
// enters `directory` before it starts, while a generating run is handed only `source` and creates
// the directory itself.
void read_directory(const std::string& spelled, const char* text, options& into) {
  into.directory = name_of(spelled, text, "a directory name");
  into.source.directory = into.directory;
}

// The option's spelling goes unused, since the message names the unknown layout and lists the
// known ones instead.
void read_layout(const std::string&, const char* text, options& into) {
  const std::optional<set_layout> layout = layout_named(text);
  if (!layout) {
    throw usage_error{"unknown layout " + quote_for_message(text) +
                      " (known layouts: " + known_layout_names() + ")"};
  }
  // --solve and --stress get no copy: the --layout row marks both NA.
  into.generate.layout = *layout;
  into.verify.layout = layout;
  into.strength.layout = layout;
  into.judge.layout = layout;
}

// The upper bound makes the cast exact: 4294967295 is kept as it is, and 4294967296 is refused
// instead of wrapping round to seed 0.
void read_seed(const std::string& spelled, const char* text, options& into) {
  const auto seed = static_cast<std::uint32_t>(number_of(spelled, text, 0, UINT32_MAX));
  into.generate.seed = seed;
  into.stress.seed = seed;
}

// The option has no value, but the parameters stay so that the function has the signature shared
// by the readers in the table.
void read_no_manifest(const std::string&, const char*, options& into) {
  into.generate.write_manifest = false;
}

// Only the name is kept here; the file is not opened, so a missing one is not noticed while the
// options are read.
void read_from(const std::string& spelled, const char* text, options& into) {
  into.source.manifest = name_of(spelled, text, "a manifest file name");
}

void read_plan(const std::string& spelled, const char* text, options& into) {
  into.source.plan = name_of(spelled, text, "a plan file name");
}

void read_init(const std::string& spelled, const char* text, options& into) {
  // Checked while the options are read, so a bad name ends the run before write_starter_plan is
  // called.
  if (!is_problem_name(text)) {
    throw usage_error{spelled +
                      " takes the problem's short name, one or more of a-z and 0-9, got " +
                      quote_for_message(text)};
  }
  into.init_name = text;
}

void read_zip(const std::string& spelled, const char* text, options& into) {
  into.source.zip = name_of(spelled, text, "a zip file name");
}

// One count serves five modes, each with a field of its own; --stress has none, as it runs one
// case at a time. The cast cannot lose anything, the count being at most kMaxJobs.
void read_jobs(const std::string& spelled, const char* text, options& into) {
  const int jobs = static_cast<int>(number_of(spelled, text, 1, kMaxJobs));
  into.generate.jobs = jobs;
  into.solve_jobs = jobs;
  into.verify.jobs = jobs;
  into.strength.jobs = jobs;
  into.judge.jobs = jobs;
}

// A time limit: a decimal number of seconds above 0, at most an hour
// ("2", "0.5", "1.25").
void read_time_limit(const std::string& spelled, const char* text, options& into) {
  const std::string given = text;
  // The characters are checked first because strtod accepts more than a plain decimal: "1e3",
  // "inf", "nan", "0x10", "-1" and " 2" would all be read. With this test "2", ".5" and "2." pass,
  // while "1.2.3" fails for its two points and "." for having no digit.
  const bool decimal = !given.empty() && given.size() <= 16 &&
                       given.find_first_not_of("0123456789.") == std::string::npos &&
                       std::count(given.begin(), given.end(), '.') <= 1 && given != ".";
  double seconds = 0;
  if (decimal) seconds = std::strtod(text, nullptr);
  // "0" and "0.0" pass the character test and are stopped here. Text that failed it left `seconds`
  // at 0 and gets the same message. The 3600 in the message is written out by hand and has to
  // follow kMaxTimeLimitSeconds.
  if (!decimal || !(seconds > 0) || seconds > kMaxTimeLimitSeconds) {
    throw usage_error{spelled + " takes a number of seconds above 0 and at most 3600, got " +
                      quote_for_message(text)};
  }
  into.judge.limits.time_limit_seconds = seconds;
  // Lets --judge tell a limit that was typed from the default: --time-limit 2 stores the same
  // number as the default, yet on a problem it must be distinguishable from no option, where the
  // plan's limit applies.
  into.judge.time_limit_given = true;
  into.stress.limits.time_limit_seconds = seconds;
}

void read_memory_limit(const std::string& spelled, const char* text, options& into) {
  const int megabytes = static_cast<int>(number_of(spelled, text, 1, kMaxMemoryLimitMb));
  into.judge.limits.memory_limit_mb = megabytes;
  // The same mark as for the time limit, since a problem's plan can carry a memory limit too.
  into.judge.memory_limit_given = true;
  into.stress.limits.memory_limit_mb = megabytes;
}

// --resident-memory: the memory limit on what a program holds alone, for
// --judge and --stress.
void read_resident_memory(const std::string&, const char*, options& into) {
  // Changes only how memory is measured and leaves memory_limit_mb alone, so this option and
  // --memory-limit can come in either order.
  into.judge.limits.rule = memory_rule::resident;
  into.stress.limits.rule = memory_rule::resident;
}

// A --judge option without a value: sets its `field`.
template <bool judge_settings::*field>
void read_judge_flag(const std::string&, const char*, options& into) {
  // The field is a template argument, so each row of the table can name a plain function of its
  // own, such as read_judge_flag<&judge_settings::all_cases>, and a new flag needs no new reader.
  into.judge.*field = true;
}

// A --judge option that names a file: keeps it in its `field`.
template <std::optional<std::string> judge_settings::*field>
void read_judge_file(const std::string& spelled, const char* text, options& into) {
  into.judge.*field = name_of(spelled, text, "a file name");
}

void read_tries(const std::string& spelled, const char* text, options& into) {
  into.stress.tries = static_cast<int>(number_of(spelled, text, 1, INT32_MAX));
}

void read_at_least(const std::string& spelled, const char* text, options& into) {
  // The bound starts at 1 because no idea is caught by fewer than 0 cases: a K of 0 would make a
  // check that cannot fail.
  into.strength.at_least = number_of(spelled, text, 1, INT32_MAX);
}

void read_max_n(const std::string& spelled, const char* text, options& into) {
  // The help of --max-n gives the upper bound as 1009 in words, so it has to be kept in step with
  // kMaxCubes.
  into.stress.max_n = static_cast<int>(number_of(spelled, text, 1, kMaxStressCubes));
}

// ---- The table's words ------------------------------------------------------

constexpr fit Y = fit::used;
// Not one of the refusals: --jobs has it under --stress, which runs one case at a time whatever N.
constexpr fit Q = fit::unlisted;
// Keeps the mode options apart: --solve, for one, has it under --verify and --judge.
constexpr fit X = fit::other_mode;
constexpr fit PR = fit::only_program_runs;
constexpr fit GE = fit::only_generating;
constexpr fit CB = fit::combined;
// For the two modes that run programs: --report has it under --stress, and --tries under --judge.
constexpr fit OP = fit::other_program_run;
constexpr fit NA = fit::not_to_mode;
// Used in one cell, --no-manifest under --plan.
constexpr fit KM = fit::kept_manifest;
// For --layout and --seed under --from, where the manifest already describes the set.
constexpr fit FM = fit::from_manifest;
constexpr fit ST = fit::only_strength;

// Says what the completion offers, not whether a value is taken: --init has this kind and still
// needs a NAME, for which there is nothing to suggest.
constexpr value_kind kNone = value_kind::none;
constexpr value_kind kNumber = value_kind::number;
// One row alone has this kind, and the same holds for kLayout. make_completion throws when a kind
// it asks for has no row, so removing that row or changing its kind makes it fail.
constexpr value_kind kDirectory = value_kind::directory;
constexpr value_kind kFile = value_kind::file;
constexpr value_kind kLayout = value_kind::layout;

}  // namespace

// clang-format off
const option_row kOptions[] = {
  // Each row: the long name, the letter, the value's name in --help and in
  // a synopsis, what the completion offers for it, its place in a synopsis,
  // its help, then what it is to each mode, in run_mode's order:
  //   generate, --from, --plan, --solve, --verify, --strength, --judge, --stress,
  //   --version, --help, --init
  // Y used, Q unlisted, X another mode's own; refused: PR only_program_runs,
  // ST only_strength, GE only_generating, CB combined, OP other_program_run,
  // NA not_to_mode, KM kept_manifest, FM from_manifest.  Last, its reader.
  {"directory", 'C', "DIR", nullptr, kDirectory, 0,
   "work in DIR (a generating run creates it if missing)",
   {Y, Y, Y, Y, Y, Y, Y, Y, Q, Q, Y}, read_directory},
  {"layout", '\0', "NAME", nullptr, kLayout, 2,
   "name the files as NAME: dot (.1.in .1.out, the\n"
   "default), kattis and kattis-2025-09 (01.in 01.ans),\n"
   "polygon (01 01.a), cms (input/input0.txt\n"
   "output/output0.txt)",
   {Y, FM, Y, NA, Y, Y, Y, NA, Q, Q, NA}, read_layout},
  {"seed", '\0', "N", nullptr, kNumber, 5,
   "seed the generator with N (0 to 4294967295) instead\n"
   "of the clock, so that the same input gives the same\n"
   "files; --plan: for a plan without a seed of its own;\n"
   "--stress: the cases it draws",
   {Y, FM, Y, NA, NA, GE, NA, Y, Q, Q, NA}, read_seed},
  {"no-manifest", '\0', nullptr, nullptr, kNone, 6,
   "do not write the manifest cubecases.json",
   {Y, Y, KM, GE, GE, GE, GE, GE, Q, Q, GE}, read_no_manifest},
  {"from", '\0', "MANIFEST", nullptr, kFile, 1,
   "regenerate the set a manifest describes (standard\n"
   "input is not read)",
   {X, Y, CB, GE, GE, GE, GE, GE, Q, Q, CB}, read_from},
  {"plan", '\0', "FILE", nullptr, kFile, 1,
   "write the whole problem a plan describes, problem.toml:\n"
   "its cases in groups, the judge's files and an input\n"
   "validator; --layout kattis (default), kattis-2025-09,\n"
   "cms, dot or polygon",
   {X, X, Y, GE, GE, GE, GE, GE, Q, Q, CB}, read_plan},
  {"zip", '\0', "FILE", nullptr, kFile, 3,
   "with --plan, also write the package as the zip archive\n"
   "FILE, its contents at the root, as judges import one",
   {NA, NA, Y, GE, GE, GE, GE, GE, Q, Q, NA}, read_zip},
  {"jobs", 'j', "N", nullptr, kNumber, 13,
   "count on N threads (1 to 256; default: one per\n"
   "processor); --judge: run N cases at once (default 1);\n"
   "--stress runs one case at a time whatever N",
   {Y, Y, Y, Y, Y, Y, Y, Q, Q, Q, NA}, read_jobs},
  {"solve", '\0', nullptr, nullptr, kNone, 1,
   "print the answer of each case input FILE, one per line",
   {X, X, X, Y, X, X, X, X, Q, Q, X}, nullptr},
  {"verify", '\0', nullptr, nullptr, kNone, 1,
   "check the test set in the current directory (against\n"
   "its manifest, when it has one)",
   {X, X, X, X, Y, X, X, X, Q, Q, X}, nullptr},
  {"strength", '\0', nullptr, nullptr, kNone, 1,
   "show which of the wrong ideas contestants send the\n"
   "test set in the current directory catches, by group,\n"
   "and which bounds of its groups its cases reach",
   {X, X, X, X, X, Y, X, X, Q, Q, X}, nullptr},
  {"at-least", '\0', "K", nullptr, kNumber, 3,
   "fail --strength (status 1) when an idea that can be\n"
   "caught is caught by fewer than K cases, 1 to\n"
   "2147483647 (default 2)",
   {ST, ST, ST, ST, ST, Y, ST, ST, Q, Q, ST}, read_at_least},
  {"judge", '\0', nullptr, nullptr, kNone, 1,
   "run each PROGRAM on every case of the set in the\n"
   "current directory and give verdicts: AC, WA, TLE,\n"
   "MLE, RE; a PROGRAM under a folder named accepted,\n"
   "wrong_answer, time_limit_exceeded,\n"
   "memory_limit_exceeded or run_time_error is expected\n"
   "to get that verdict",
   {X, X, X, X, X, X, Y, X, Q, Q, X}, nullptr},
  {"time-limit", '\0', "SECONDS", "S", kNumber, 7,
   "CPU time a program may use on a case, above 0 and at\n"
   "most 3600; the wall clock allows twice that and 1 s\n"
   "more.  Default 2; on a problem, the plan's limit, else\n"
   "one found from the accepted programs, and without\n"
   "any accepted program --judge fails",
   {PR, PR, PR, PR, PR, PR, Y, Y, Q, Q, PR}, read_time_limit},
  {"memory-limit", '\0', "MB", nullptr, kNumber, 8,
   "memory a program may use, 1 to 1048576 (default 1024;\n"
   "on a problem, the plan's limit): the address space of\n"
   "each of its processes",
   {PR, PR, PR, PR, PR, PR, Y, Y, Q, Q, PR}, read_memory_limit},
  {"resident-memory", '\0', nullptr, nullptr, kNone, 8,
   "hold a program to the memory limit by what it keeps\n"
   "resident, not by its address space: for programs that\n"
   "reserve far more than they use (a sanitizer build, a\n"
   "JVM)",
   {PR, PR, PR, PR, PR, PR, Y, Y, Q, Q, PR}, read_resident_memory},
  {"report", '\0', "FILE", nullptr, kFile, 9,
   "write the verdicts and times of --judge as JSON, outside\n"
   "the test set (also when interrupted)",
   {PR, PR, PR, PR, PR, PR, Y, OP, Q, Q, PR}, read_judge_file<&judge_settings::report>},
  {"html", '\0', "FILE", nullptr, kFile, 10,
   "write the judging of --judge as one self-contained HTML\n"
   "page, outside the test set (also when interrupted):\n"
   "verdicts and times by case, a time chart, the cases\n"
   "that catch each program and the smallest set that\n"
   "catches them all",
   {PR, PR, PR, PR, PR, PR, Y, OP, Q, Q, PR}, read_judge_file<&judge_settings::html>},
  {"first-failure", '\0', nullptr, nullptr, kNone, 11,
   "stop each program of --judge at its first case that\n"
   "is not AC (a kattis package stops each folder whose\n"
   "on_reject is break at its first anyway, as Kattis\n"
   "does)",
   {PR, PR, PR, PR, PR, PR, Y, OP, Q, Q, PR}, read_judge_flag<&judge_settings::first_failure>},
  {"all-cases", '\0', nullptr, nullptr, kNone, 11,
   "run every case of a kattis package under --judge, for\n"
   "the full matrix; by default a folder stops at its\n"
   "first case that is not AC where its on_reject is\n"
   "break, as the judges stop it",
   {PR, PR, PR, PR, PR, PR, Y, OP, Q, Q, PR}, read_judge_flag<&judge_settings::all_cases>},
  {"write-time-limit", '\0', nullptr, nullptr, kNone, 12,
   "record the time limit --judge finds from the\n"
   "accepted programs in the package",
   {PR, PR, PR, PR, PR, PR, Y, OP, Q, Q, PR}, read_judge_flag<&judge_settings::write_time_limit>},
  {"stress", '\0', nullptr, nullptr, kNone, 1,
   "run PROGRAM on random small cases (seeded by --seed)\n"
   "and write the smallest one it fails as\n"
   "stress-failure.in and stress-failure.ans",
   {X, X, X, X, X, X, X, Y, Q, Q, X}, nullptr},
  {"tries", '\0', "K", nullptr, kNumber, 3,
   "cases --stress draws, 1 to 2147483647 (default 1000)",
   {PR, PR, PR, PR, PR, PR, OP, Y, Q, Q, PR}, read_tries},
  {"max-n", '\0', "N", nullptr, kNumber, 4,
   "the most cubes of a --stress random row (1 to 1009,\n"
   "default 8); every eighth try is a larger or extreme case",
   {PR, PR, PR, PR, PR, PR, OP, Y, Q, Q, PR}, read_max_n},
  {"init", '\0', "NAME", nullptr, kNone, 1,
   "write a starter plan, problem.toml, for the problem\n"
   "NAME (one or more of a-z and 0-9) whose secret cases\n"
   "catch every wrong idea of the catalogue twice; an\n"
   "existing problem.toml is left as it is",
   {X, X, X, X, X, X, X, X, Q, Q, Y}, read_init},
  {"help", 'h', nullptr, nullptr, kNone, 1,
   "show this help and exit",
   {X, X, X, X, X, X, X, X, X, Y, X}, nullptr},
  {"version", '\0', nullptr, nullptr, kNone, 1,
   "show the version and exit",
   {X, X, X, X, X, X, X, X, Y, Q, X}, nullptr},
};
// clang-format on
const std::size_t kOptionCount = std::size(kOptions);

// Find a row by its run_mode, not by position: --init stands before --version here but last in the
// fit columns. The generating mode has no name because no option selects it. The rows with true
// are the modes main.cpp runs through run_in_existing_directory, and exactly_one for --stress is
// what lets it take operands.front().
const mode_row kModes[] = {
    {run_mode::generate, nullptr, false, operand_rule::none, "", "< PARAMETERS", kDefaultLayout},
    {run_mode::from, "from", false, operand_rule::none, "", "", kDefaultLayout},
    {run_mode::plan, "plan", false, operand_rule::none, "", "", kDefaultPackageLayout},
    {run_mode::solve, "solve", true, operand_rule::at_least_one, "at least one FILE", "FILE...",
     kDefaultLayout},
    {run_mode::verify, "verify", true, operand_rule::none_at_all, "", "", kDefaultLayout},
    {run_mode::strength, "strength", true, operand_rule::none_at_all, "", "", kDefaultLayout},
    {run_mode::judge, "judge", true, operand_rule::at_least_one, "a PROGRAM", "PROGRAM...",
     kDefaultLayout},
    {run_mode::stress, "stress", true, operand_rule::exactly_one, "a PROGRAM", "PROGRAM",
     kDefaultLayout},
    {run_mode::init, "init", true, operand_rule::none, "", "", kDefaultLayout},
    {run_mode::version, "version", false, operand_rule::none_at_all, "", nullptr, kDefaultLayout},
    {run_mode::help, "help", false, operand_rule::none_at_all, "", nullptr, kDefaultLayout},
};
// Taken from the array, so a row added above is counted without a number to update.
const std::size_t kModeRowCount = std::size(kModes);

// For pairs the fit columns cannot refuse, because one mode uses both: --judge has Y for each of
// these two. Names are written without dashes, as in kOptions.
const option_conflict kOptionConflicts[] = {
    {"all-cases", "first-failure", "one runs every case, the other stops at the first failure"},
};
const std::size_t kOptionConflictCount = std::size(kOptionConflicts);

// Gives the long form even for a row with a letter, so -j is spelled "--jobs".
std::string spelled(const option_row& row) { return std::string("--") + row.name; }

// Takes the long name without dashes and matches it whole, so "job" does not find "jobs". The
// reference points into the table and stays valid for the whole run. An unknown name ends the
// process instead of raising a usage_error, so text a user typed must not be passed here
// unchecked.
const option_row& option_named(const char* name) {
  for (const option_row& row : kOptions) {
    if (std::strcmp(row.name, name) == 0) return row;
  }
  std::abort();  // a name that is not in the table: a fault of the caller
}

}  // namespace cubecases
