#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "option_table.h"
#include "token_reader.h"

namespace cubecases {
namespace {

// ---- Reading the words ------------------------------------------------------

// What getopt_long returns for row `index` of kOptions: its letter, or a
// number beyond every letter for an option with none.
int getopt_value(std::size_t index) {
  const char letter = kOptions[index].letter;
  return letter != '\0' ? letter : 1000 + static_cast<int>(index);
}

// kOptions in getopt_long's form.
struct getopt_table {
  std::vector<struct option> long_options;  // ends with an entry of zeros
  std::string short_options;                // "C:j:h"
};

const getopt_table& the_getopt_table() {
  static const getopt_table table = [] {
    getopt_table made;
    for (std::size_t index = 0; index < kOptionCount; ++index) {
      const option_row& row = kOptions[index];
      const int argument = row.value ? required_argument : no_argument;
      made.long_options.push_back({row.name, argument, nullptr, getopt_value(index)});
      if (row.letter != '\0') {
        made.short_options += row.letter;
        if (row.value) made.short_options += ':';
      }
    }
    made.long_options.push_back({nullptr, 0, nullptr, 0});
    return made;
  }();
  return table;
}

// The settings of every mode before any option: the modes' own defaults,
// and those of the run.
options defaults_of(const run_defaults& defaults) {
  options made;
  made.generate.jobs = defaults.processors;
  made.solve_jobs = defaults.processors;
  made.verify.jobs = defaults.processors;  // --judge keeps its 1: comparable times
  made.strength.jobs = defaults.processors;
  made.generate.seed = defaults.clock_seed;
  made.stress.seed = defaults.clock_seed;
  made.generate.write_manifest = true;
  made.generate.version = defaults.version;
  made.judge.version = defaults.version;
  made.judge.show_progress = defaults.show_progress;
  return made;
}

// What the words of a command line give, before the checks between them.
struct command_line {
  options parsed;                        // the values, each read by its row
  std::vector<const option_row*> given;  // every option, in the order given
  bool has(const char* name) const {
    const option_row* row = &option_named(name);
    return std::find(given.begin(), given.end(), row) != given.end();
  }
};

// Reads the options and their values, in order, and then the operands.
command_line read_command_line(int argc, char** argv, const run_defaults& defaults) {
  const getopt_table& table = the_getopt_table();
  // getopt_long names the program by argv[0] in its own messages.
  std::vector<char*> words(argv, argv + argc);
  static char kProgramName[] = "cubecases";
  if (!words.empty()) words[0] = kProgramName;
  words.push_back(nullptr);

  command_line line{defaults_of(defaults), {}};
  opterr = 1;
  int value;
  while ((value = getopt_long(argc, words.data(), table.short_options.c_str(),
                              table.long_options.data(), nullptr)) != -1) {
    std::size_t index = 0;
    while (index < kOptionCount && getopt_value(index) != value) ++index;
    if (index == kOptionCount) throw usage_error{};  // getopt_long has printed why
    const option_row& row = kOptions[index];
    if (row.read) row.read(spelled(row), optarg, line.parsed);
    line.given.push_back(&row);
  }
  for (int at = optind; at < argc; ++at) line.parsed.operands.emplace_back(words[at]);
  return line;
}

// ---- The checks between the parts -------------------------------------------

// The mode the line asks for: the last of kModes whose option it gives.
// Two of the modes that cannot be combined are a fault, unless the line
// asks for another mode (--help, --version) in the end.
const mode_row& mode_of(const command_line& line) {
  const mode_row* chosen = &kModes[0];
  std::vector<const mode_row*> exclusive;
  for (std::size_t at = 0; at < kModeRowCount; ++at) {
    const mode_row& mode = kModes[at];
    if (!mode.option || !line.has(mode.option)) continue;
    chosen = &mode;
    if (mode.exclusive) exclusive.push_back(&mode);
  }
  if (chosen->exclusive && exclusive.size() > 1) {
    throw usage_error{std::string("--") + exclusive[0]->option + " and --" + exclusive[1]->option +
                      " cannot be combined"};
  }
  return *chosen;
}

// The options of generating, in the order their refusals are checked
// within a kind; the other options are checked in the order given.
constexpr const char* kGeneratingFirst[] = {"seed", "from", "plan", "no-manifest", "layout"};

// The given options that `mode` refuses as `kind`, in the order checked.
std::vector<const option_row*> refused_as(const command_line& line, const mode_row& mode,
                                          fit kind) {
  std::vector<const option_row*> refused;
  const auto refuses = [&](const option_row& row) {
    return row.modes[static_cast<std::size_t>(mode.mode)] == kind;
  };
  for (const char* name : kGeneratingFirst) {
    if (line.has(name) && refuses(option_named(name))) refused.push_back(&option_named(name));
  }
  for (const option_row* row : line.given) {
    if (refuses(*row) && std::find(refused.begin(), refused.end(), row) == refused.end()) {
      refused.push_back(row);
    }
  }
  return refused;
}

// The message of option `row` refused as `kind` by the mode spelled `mode`.
std::string refusal_message(fit kind, const option_row& row, const std::string& mode) {
  const std::string option = spelled(row);
  switch (kind) {
    case fit::only_program_runs: return option + " applies only to --judge and --stress";
    case fit::only_strength: return option + " applies only to --strength";
    case fit::only_generating: return option + " applies only to generating, not to " + mode;
    case fit::combined: return mode + " and " + option + " cannot be combined";
    case fit::other_program_run:
    case fit::not_to_mode: return option + " does not apply to " + mode;
    case fit::kept_manifest:
      return option + " does not apply to " + mode + ": a problem keeps its manifest";
    case fit::from_manifest:
      return mode + " takes the " + row.name + " from the manifest: drop " + option;
    case fit::used:
    case fit::unlisted:
    case fit::other_mode: break;
  }
  return option;
}

// Refuses the first option the mode does not take, kind by kind.
void check_options(const command_line& line, const mode_row& mode) {
  const std::string spelled_mode =
      mode.option ? std::string("--") + mode.option : "a set from standard input";
  for (auto at = static_cast<unsigned char>(fit::only_program_runs);
       at <= static_cast<unsigned char>(fit::from_manifest); ++at) {
    const fit kind = static_cast<fit>(at);
    const std::vector<const option_row*> refused = refused_as(line, mode, kind);
    if (!refused.empty()) throw usage_error{refusal_message(kind, *refused.front(), spelled_mode)};
  }
}

// Refuses two options that ask for opposite things.
void check_conflicts(const command_line& line) {
  for (std::size_t at = 0; at < kOptionConflictCount; ++at) {
    const option_conflict& pair = kOptionConflicts[at];
    if (line.has(pair.first) && line.has(pair.second)) {
      throw usage_error{std::string("--") + pair.first + " and --" + pair.second +
                        " cannot be combined: " + pair.why};
    }
  }
}

// Refuses operands that do not fit the mode.
void check_operands(const std::vector<std::string>& operands, const mode_row& mode) {
  const std::string spelled_mode = mode.option ? std::string("--") + mode.option : "";
  switch (mode.operands) {
    case operand_rule::none:
      if (!operands.empty()) {
        throw usage_error{"unexpected operand " + quote_for_message(operands.front())};
      }
      break;
    case operand_rule::none_at_all:
      if (!operands.empty()) {
        throw usage_error{spelled_mode + " takes no operand, got " +
                          quote_for_message(operands.front())};
      }
      break;
    case operand_rule::at_least_one:
    case operand_rule::exactly_one:
      if (operands.empty()) throw usage_error{spelled_mode + " needs " + mode.needs};
      if (mode.operands == operand_rule::exactly_one && operands.size() > 1) {
        throw usage_error{spelled_mode + " takes one " + mode.synopsis + ", got also " +
                          quote_for_message(operands[1])};
      }
      break;
  }
}

}  // namespace

options parse_options(int argc, char** argv, const run_defaults& defaults) {
  command_line line = read_command_line(argc, argv, defaults);
  const mode_row& mode = mode_of(line);
  // An operand to --help, --version or --verify is the fault before any
  // other check.
  if (mode.operands == operand_rule::none_at_all) check_operands(line.parsed.operands, mode);
  check_options(line, mode);
  check_conflicts(line);
  check_operands(line.parsed.operands, mode);
  options parsed = std::move(line.parsed);
  parsed.mode = mode.mode;
  if (!line.has("layout")) parsed.generate.layout = mode.layout;
  return parsed;
}

}  // namespace cubecases
