// The options of cubecases in one table: their names, their values and
// help, the modes they apply to and how each value is read into the
// settings of those modes.  The parser (options.cpp), --help (usage.cpp)
// and the bash completion (make_completion.cpp) are made from it.
#pragma once

#include <cstddef>
#include <string>

#include "options.h"

namespace cubecases {

inline constexpr std::size_t kModeCount = 11;  // the values of run_mode

// What an option is to a mode: taken, or refused in the words of a kind of
// refusal.  A line's refusals are checked kind by kind, in the order below
// from only_program_runs to from_manifest (the last); within a kind, the
// options of generating in an order of their own, the others in the order
// given (options.cpp).
enum class fit : unsigned char {
  used,               // the mode takes it, and its synopsis line shows it
  unlisted,           // the mode takes it, and its synopsis line does not show it
  other_mode,         // the option asks for a mode of its own (see kModes)
  only_program_runs,  // "--tries applies only to --judge and --stress"
  only_strength,      // "--at-least applies only to --strength"
  only_generating,    // "--from applies only to generating, not to --judge"
  combined,           // "--plan and --from cannot be combined"
  other_program_run,  // "--tries does not apply to --judge"
  not_to_mode,        // "--seed does not apply to --judge"
  kept_manifest,      // "--no-manifest does not apply to --plan: a problem keeps its manifest"
  from_manifest,      // "--from takes the seed from the manifest: drop --seed"; the last
};

// What the bash completion offers for an option's value.
enum class value_kind : unsigned char { none, number, directory, file, layout };

// Keeps the value `text` of the option spelled `spelled` ("--seed") in
// the settings of the modes that take it; `text` is null for an option
// without a value.  Throws `usage_error` for a value it refuses.
using option_reader = void (*)(const std::string& spelled, const char* text, options& into);

struct option_row {
  const char* name;            // the long name, without its "--"
  char letter;                 // the short name, or '\0' for none
  const char* value;           // the value's name in --help ("DIR"), or null for none
  const char* synopsis_value;  // its name in a synopsis line ("S"), or null for `value`
  value_kind kind;
  // Where the option stands in a synopsis line: the lower first.
  int synopsis_place;
  const char* help;       // its lines in --help, '\n' between them
  fit modes[kModeCount];  // by run_mode
  option_reader read;     // null: the option keeps nothing
};

// Every option, in the order --help lists them (which is also the order
// getopt_long lists the candidates of an ambiguous abbreviation in).
extern const option_row kOptions[];
extern const std::size_t kOptionCount;

// What a mode makes of the operands.
enum class operand_rule {
  none,          // "unexpected operand "x""
  none_at_all,   // "--verify takes no operand, got "x"", before any other check
  at_least_one,  // "--solve needs at least one FILE"
  exactly_one,   // and "--stress takes one PROGRAM, got also "y""
};

struct mode_row {
  run_mode mode;
  const char* option;  // the long name of the option that asks for it; null: none
  // One of the modes that cannot be combined (--solve, --verify,
  // --strength, --judge, --stress).
  bool exclusive;
  operand_rule operands;
  const char* needs;     // what the operands must be, for a message ("a PROGRAM")
  const char* synopsis;  // the operands in the synopsis line; null: no line
  set_layout layout;     // a generating run's layout without --layout
};

// Every mode, in the order of the synopsis lines.  A command line asks for
// the last mode whose option it gives, and generating for none.
extern const mode_row kModes[];
extern const std::size_t kModeRowCount;

// Two options of one mode that ask for opposite things: giving both is a
// usage error, "--first and --second cannot be combined: why".
struct option_conflict {
  const char* first;  // the long names, as kOptions holds them
  const char* second;
  const char* why;
};
extern const option_conflict kOptionConflicts[];
extern const std::size_t kOptionConflictCount;

// "--seed": the option as messages name it, whichever way it was given.
std::string spelled(const option_row& row);

// The row of the option named `name` ("seed").  Every caller names one
// that kOptions holds.
const option_row& option_named(const char* name);

}  // namespace cubecases
