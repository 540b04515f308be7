#include "usage.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "option_table.h"

namespace cubecases {
namespace {

// The column where an option's help starts.
constexpr std::size_t kHelpColumn = 23;

// The word of an option in a synopsis line: "-C DIR", "--time-limit S".
std::string synopsis_word(const option_row& row) {
  std::string word = row.letter != '\0' ? std::string("-") + row.letter : spelled(row);
  const char* value = row.synopsis_value ? row.synopsis_value : row.value;
  if (value) word += std::string(" ") + value;
  return word;
}

// "  or:  cubecases [-C DIR] --from MANIFEST [--no-manifest] [-j N]": the
// options the mode uses in synopsis order, its own unbracketed.
std::string synopsis_line(const mode_row& mode) {
  std::vector<const option_row*> shown;
  for (std::size_t at = 0; at < kOptionCount; ++at) {
    if (kOptions[at].modes[static_cast<std::size_t>(mode.mode)] == fit::used) {
      shown.push_back(&kOptions[at]);
    }
  }
  std::stable_sort(shown.begin(), shown.end(), [](const option_row* a, const option_row* b) {
    return a->synopsis_place < b->synopsis_place;
  });
  std::string line = "cubecases";
  for (const option_row* row : shown) {
    const bool own = mode.option && std::string(mode.option) == row->name;
    line += own ? " " + synopsis_word(*row) : " [" + synopsis_word(*row) + "]";
  }
  if (*mode.synopsis != '\0') line += std::string(" ") + mode.synopsis;
  return line + "\n";
}

// "  -C, --directory DIR  work in DIR ...": the option, and its help from
// kHelpColumn on, on a line of its own when the option reaches past it.
std::string help_entry(const option_row& row) {
  std::string entry = row.letter != '\0' ? std::string("  -") + row.letter + ", " : "      ";
  entry += spelled(row);
  if (row.value) entry += std::string(" ") + row.value;
  if (entry.size() + 2 <= kHelpColumn) {
    entry.append(kHelpColumn - entry.size(), ' ');
  } else {
    entry += "\n" + std::string(kHelpColumn, ' ');
  }
  for (const char* at = row.help; *at != '\0'; ++at) {
    entry += *at;
    if (*at == '\n') entry.append(kHelpColumn, ' ');
  }
  return entry + "\n";
}

}  // namespace

std::string usage_text() {
  std::string text;
  for (std::size_t at = 0; at < kModeRowCount; ++at) {
    if (!kModes[at].synopsis) continue;
    text += (text.empty() ? "Usage: " : "  or:  ") + synopsis_line(kModes[at]);
  }
  text += "\n"
          "Writes numbered test cases into the current directory.  Standard input\n"
          "holds the number of cases, then n and m for each case; case i gets the\n"
          "input file .i.in (a line \"n m\", then n random cubes) and the answer file\n"
          ".i.out (the count of closed flip sets with at least m flips, modulo\n"
          "1000000007).  Nothing is written to standard output.\n"
          "\n";
  for (std::size_t at = 0; at < kOptionCount; ++at) text += help_entry(kOptions[at]);
  text += "\n"
          "--judge and --stress run programs with your rights: they are not a sandbox.\n"
          "\n"
          "Exit status:\n"
          "  0      success\n"
          "  1      an input, output or check failure (for --judge, a program that does\n"
          "         not meet its expectation; for --stress, a failing case)\n"
          "  2      a usage error\n"
          "  128+N  ended by signal N (SIGINT, SIGTERM or SIGHUP), its temporary files\n"
          "         removed\n";
  return text;
}

}  // namespace cubecases
