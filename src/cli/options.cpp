#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "cube.h"
#include "problem_rules.h"
#include "token_reader.h"

namespace cubecases {
namespace {

constexpr int kMaxJobs = 256;
// Any n a case may have: a fault may show only on the largest cases.
constexpr std::int64_t kMaxStressCubes = kMaxCubes;

// ---- The options ------------------------------------------------------------

enum class option_id {
  seed, jobs, directory, layout, no_manifest, from, solve, verify, judge, stress,
  time_limit, memory_limit, report, first_failure, tries, max_n, help, version, plan,
  write_time_limit, html
};

struct option_entry {
  option_id id;
  const char* name;  // the long name, without its "--"
  bool takes_value;
  char letter;  // the short name, or '\0' for none
};

// Every option, in the order getopt_long lists the candidates of an
// ambiguous abbreviation.
constexpr option_entry kOptionTable[] = {
    {option_id::seed, "seed", true, '\0'},
    {option_id::jobs, "jobs", true, 'j'},
    {option_id::directory, "directory", true, 'C'},
    {option_id::layout, "layout", true, '\0'},
    {option_id::no_manifest, "no-manifest", false, '\0'},
    {option_id::from, "from", true, '\0'},
    {option_id::plan, "plan", true, '\0'},
    {option_id::solve, "solve", false, '\0'},
    {option_id::verify, "verify", false, '\0'},
    {option_id::judge, "judge", false, '\0'},
    {option_id::stress, "stress", false, '\0'},
    {option_id::time_limit, "time-limit", true, '\0'},
    {option_id::memory_limit, "memory-limit", true, '\0'},
    {option_id::report, "report", true, '\0'},
    {option_id::html, "html", true, '\0'},
    {option_id::first_failure, "first-failure", false, '\0'},
    {option_id::write_time_limit, "write-time-limit", false, '\0'},
    {option_id::tries, "tries", true, '\0'},
    {option_id::max_n, "max-n", true, '\0'},
    {option_id::help, "help", false, 'h'},
    {option_id::version, "version", false, '\0'},
};

// The modes, in the order a message about two of them names them.
constexpr option_id kModes[] = {option_id::solve, option_id::verify, option_id::judge,
                                option_id::stress};

// What getopt_long returns for entry `index` of kOptionTable: its letter,
// or a number beyond every letter for an option with none.
int getopt_value(std::size_t index) {
  const char letter = kOptionTable[index].letter;
  return letter != '\0' ? letter : 1000 + static_cast<int>(index);
}

// "--seed": the option as messages name it, whichever way it was given.
std::string spelled(option_id id) {
  for (const option_entry& entry : kOptionTable) {
    if (entry.id == id) return std::string("--") + entry.name;
  }
  return "--";
}

// The options that only --judge and --stress take, and those that only
// one of them takes.
bool is_program_run_option(option_id id) {
  return id == option_id::time_limit || id == option_id::memory_limit ||
         id == option_id::report || id == option_id::first_failure || id == option_id::tries ||
         id == option_id::max_n || id == option_id::write_time_limit || id == option_id::html;
}
bool is_judge_only(option_id id) {
  return id == option_id::report || id == option_id::first_failure ||
         id == option_id::write_time_limit || id == option_id::html;
}
bool is_stress_only(option_id id) { return id == option_id::tries || id == option_id::max_n; }

// ---- Reading the words ------------------------------------------------------

// kOptionTable in getopt_long's form.
struct getopt_table {
  std::vector<struct option> long_options;  // ends with an entry of zeros
  std::string short_options;                // "j:C:h"
};

const getopt_table& the_getopt_table() {
  static const getopt_table table = [] {
    getopt_table made;
    for (std::size_t index = 0; index < std::size(kOptionTable); ++index) {
      const option_entry& entry = kOptionTable[index];
      const int argument = entry.takes_value ? required_argument : no_argument;
      made.long_options.push_back({entry.name, argument, nullptr, getopt_value(index)});
      if (entry.letter != '\0') {
        made.short_options += entry.letter;
        if (entry.takes_value) made.short_options += ':';
      }
    }
    made.long_options.push_back({nullptr, 0, nullptr, 0});
    return made;
  }();
  return table;
}

// An option's number: what standard input accepts for a number (a sign,
// leading zeros), within [low, high].
std::int64_t parse_option_number(option_id id, const char* text, std::int64_t low,
                                 std::int64_t high) {
  const whole_number number = parse_whole_number(text, low, high);
  if (number.found != whole_number::kind::value) {
    throw usage_error{spelled(id) + " takes a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", got " + quote_for_message(text)};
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
  if (!decimal || !(seconds > 0) || seconds > kMaxTimeLimitSeconds) {
    throw usage_error{spelled(option_id::time_limit) +
                      " takes a number of seconds above 0 and at most 3600, got " +
                      quote_for_message(text)};
  }
  return seconds;
}

// A name an option needs: any text but the empty one.
std::string parse_name(option_id id, const char* text, const char* what) {
  if (*text == '\0') throw usage_error{spelled(id) + " needs " + what};
  return text;
}

// Keeps the value `text` of option `id` in `parsed`, once it is checked.
// The modes and the options without a value keep nothing here.
void read_value(option_id id, const char* text, options& parsed) {
  switch (id) {
    case option_id::seed:
      parsed.seed = static_cast<std::uint32_t>(parse_option_number(id, text, 0, UINT32_MAX));
      break;
    case option_id::jobs:
      parsed.jobs = static_cast<int>(parse_option_number(id, text, 1, kMaxJobs));
      break;
    case option_id::directory: parsed.directory = parse_name(id, text, "a directory name"); break;
    case option_id::layout:
      parsed.layout = layout_named(text);
      if (!parsed.layout) {
        throw usage_error{"unknown layout " + quote_for_message(text) + " (known layouts: " +
                          known_layout_names() + ")"};
      }
      break;
    case option_id::no_manifest: parsed.manifest = false; break;
    case option_id::from: parsed.from = parse_name(id, text, "a manifest file name"); break;
    case option_id::plan: parsed.plan = parse_name(id, text, "a plan file name"); break;
    case option_id::write_time_limit: parsed.write_time_limit = true; break;
    case option_id::time_limit:
      parsed.limits.time_limit_seconds = parse_time_limit(text);
      parsed.time_limit_given = true;
      break;
    case option_id::memory_limit:
      parsed.limits.memory_limit_mb =
          static_cast<int>(parse_option_number(id, text, 1, kMaxMemoryLimitMb));
      parsed.memory_limit_given = true;
      break;
    case option_id::report: parsed.report = parse_name(id, text, "a file name"); break;
    case option_id::html: parsed.html = parse_name(id, text, "a file name"); break;
    case option_id::first_failure: parsed.first_failure = true; break;
    case option_id::tries:
      parsed.tries = static_cast<int>(parse_option_number(id, text, 1, INT32_MAX));
      break;
    case option_id::max_n:
      parsed.max_n = static_cast<int>(parse_option_number(id, text, 1, kMaxStressCubes));
      break;
    case option_id::solve:
    case option_id::verify:
    case option_id::judge:
    case option_id::stress:
    case option_id::help:
    case option_id::version:
      break;
  }
}

// What the words of a command line give, before the checks between them.
struct command_line {
  options parsed;                // the values, checked each on its own
  std::vector<option_id> given;  // every option, in the order given
  bool has(option_id id) const { return std::find(given.begin(), given.end(), id) != given.end(); }
};

// Reads the options and their values, in order, and then the operands.
command_line read_command_line(int argc, char** argv) {
  const getopt_table& table = the_getopt_table();
  // getopt_long names the program by argv[0] in its own messages.
  std::vector<char*> words(argv, argv + argc);
  static char kProgramName[] = "cubecases";
  if (!words.empty()) words[0] = kProgramName;
  words.push_back(nullptr);

  command_line line;
  opterr = 1;
  int value;
  while ((value = getopt_long(argc, words.data(), table.short_options.c_str(),
                              table.long_options.data(), nullptr)) != -1) {
    std::size_t index = 0;
    while (index < std::size(kOptionTable) && getopt_value(index) != value) ++index;
    if (index == std::size(kOptionTable)) throw usage_error{};  // getopt_long has printed why
    const option_id id = kOptionTable[index].id;
    read_value(id, optarg, line.parsed);
    line.given.push_back(id);
  }
  for (int at = optind; at < argc; ++at) line.parsed.operands.emplace_back(words[at]);
  return line;
}

// ---- The checks between the parts -------------------------------------------

// The faults that come first, before what any mode makes of the operands:
// two modes, and an operand to --help, --version or --verify.
void check_modes(const command_line& line) {
  const bool help = line.has(option_id::help);
  const bool version = line.has(option_id::version);
  std::vector<option_id> modes;
  for (option_id mode : kModes) {
    if (line.has(mode)) modes.push_back(mode);
  }
  if (modes.size() > 1 && !help && !version) {
    throw usage_error{spelled(modes[0]) + " and " + spelled(modes[1]) + " cannot be combined"};
  }
  const std::vector<std::string>& operands = line.parsed.operands;
  for (option_id lone : {option_id::help, option_id::version, option_id::verify}) {
    if (!line.has(lone)) continue;
    if (!operands.empty()) {
      throw usage_error{spelled(lone) + " takes no operand, got " +
                        quote_for_message(operands.front())};
    }
    return;
  }
}

// Refuses the first option of `refused` (in that order) that is given:
// "--from applies only to generating, not to --judge".
void refuse_generating_options(const command_line& line, std::initializer_list<option_id> refused,
                               const std::string& mode) {
  for (option_id id : refused) {
    if (line.has(id)) {
      throw usage_error{spelled(id) + " applies only to generating, not to " + mode};
    }
  }
}

// --judge or --stress: no option of generating or of the other of the two,
// and PROGRAM operands (one for --stress).
run_mode check_program_run(const command_line& line) {
  const bool judge = line.has(option_id::judge);
  const std::string mode = spelled(judge ? option_id::judge : option_id::stress);
  refuse_generating_options(line, {option_id::from, option_id::plan, option_id::no_manifest},
                            mode);
  for (option_id given : line.given) {
    if (judge ? is_stress_only(given) : is_judge_only(given)) {
      throw usage_error{spelled(given) + " does not apply to " + mode};
    }
  }
  const option_id refused = judge ? option_id::seed : option_id::layout;
  if (line.has(refused)) throw usage_error{spelled(refused) + " does not apply to " + mode};
  const std::vector<std::string>& operands = line.parsed.operands;
  if (operands.empty()) throw usage_error{mode + " needs a PROGRAM"};
  if (!judge && operands.size() > 1) {
    throw usage_error{mode + " takes one PROGRAM, got also " + quote_for_message(operands[1])};
  }
  return judge ? run_mode::judge : run_mode::stress;
}

// Generating, --solve or --verify: no option of --judge and --stress, none
// of generating but for generating, and FILE operands only for --solve.
run_mode check_set_run(const command_line& line) {
  for (option_id given : line.given) {
    if (is_program_run_option(given)) {
      throw usage_error{spelled(given) + " applies only to --judge and --stress"};
    }
  }
  const bool solve = line.has(option_id::solve);
  const bool verify = line.has(option_id::verify);
  const bool seed = line.has(option_id::seed);
  const bool from = line.has(option_id::from);
  const bool layout = line.has(option_id::layout);
  if (solve || verify) {
    refuse_generating_options(line,
                              {option_id::seed, option_id::from, option_id::plan,
                               option_id::no_manifest},
                              spelled(solve ? option_id::solve : option_id::verify));
  }
  if (line.has(option_id::plan)) {
    if (from) throw usage_error{"--plan and --from cannot be combined"};
    if (line.has(option_id::no_manifest)) {
      throw usage_error{"--no-manifest does not apply to --plan: a problem keeps its manifest"};
    }
  }
  if (solve && layout) throw usage_error{"--layout does not apply to --solve"};
  if (from && (seed || layout)) {
    throw usage_error{std::string("--from takes the ") + (seed ? "seed" : "layout") +
                      " from the manifest: drop " +
                      spelled(seed ? option_id::seed : option_id::layout)};
  }
  const std::vector<std::string>& operands = line.parsed.operands;
  if (solve) {
    if (operands.empty()) throw usage_error{"--solve needs at least one FILE"};
    return run_mode::solve;
  }
  if (!operands.empty()) {
    throw usage_error{"unexpected operand " + quote_for_message(operands.front())};
  }
  return verify ? run_mode::verify : run_mode::generate;
}

}  // namespace

options parse_options(int argc, char** argv) {
  const command_line line = read_command_line(argc, argv);
  check_modes(line);
  options parsed = line.parsed;
  if (line.has(option_id::help)) {
    parsed.mode = run_mode::help;
  } else if (line.has(option_id::version)) {
    parsed.mode = run_mode::version;
  } else if (line.has(option_id::judge) || line.has(option_id::stress)) {
    parsed.mode = check_program_run(line);
  } else {
    parsed.mode = check_set_run(line);
  }
  return parsed;
}

}  // namespace cubecases
