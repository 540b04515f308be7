// make_completion: writes the bash completion of cubecases from its
// template (completion/cubecases.bash.in), with the options of the option
// table and the names of the layouts in place of its placeholders.  Run by the
// build.  Usage: make_completion TEMPLATE OUTPUT

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "case_layout.h"
#include "failure.h"
#include "option_table.h"

namespace {

using namespace cubecases;

// "-C -j -h --directory --layout ...": the short names, then the long ones.
std::string option_words() {
  std::string words;
  for (std::size_t at = 0; at < kOptionCount; ++at) {
    if (kOptions[at].letter != '\0') words += std::string("-") + kOptions[at].letter + " ";
  }
  for (std::size_t at = 0; at < kOptionCount; ++at) words += spelled(kOptions[at]) + " ";
  words.pop_back();
  return words;
}

// "-C | --directory": a pattern of bash's `case` for the options whose
// value is of `kind`.
std::string options_of_kind(value_kind kind, const char* placeholder) {
  std::string pattern;
  for (std::size_t at = 0; at < kOptionCount; ++at) {
    const option_row& row = kOptions[at];
    if (row.kind != kind) continue;
    if (row.letter != '\0') pattern += std::string(pattern.empty() ? "" : " | ") + "-" + row.letter;
    pattern += (pattern.empty() ? "" : " | ") + spelled(row);
  }
  if (pattern.empty()) throw failure(std::string("no option fills ") + placeholder);
  return pattern;
}

// "dot\nkattis\npolygon\ncms", for bash's $'...'.
std::string layout_words() {
  std::string words = known_layout_names();
  for (std::size_t at; (at = words.find(", ")) != std::string::npos;) words.replace(at, 2, "\\n");
  return words;
}

std::string completion_from(std::string text) {
  const std::pair<const char*, std::string> words[] = {
      {"@OPTIONS@", option_words()},
      {"@DIRECTORY_OPTIONS@", options_of_kind(value_kind::directory, "@DIRECTORY_OPTIONS@")},
      {"@LAYOUT_OPTIONS@", options_of_kind(value_kind::layout, "@LAYOUT_OPTIONS@")},
      {"@FILE_OPTIONS@", options_of_kind(value_kind::file, "@FILE_OPTIONS@")},
      {"@NUMBER_OPTIONS@", options_of_kind(value_kind::number, "@NUMBER_OPTIONS@")},
      {"@LAYOUTS@", layout_words()},
  };
  for (const auto& [placeholder, replacement] : words) {
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) throw failure(std::string("the template has no ") + placeholder);
    text.replace(at, std::strlen(placeholder), replacement);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc != 3) throw failure("usage: make_completion TEMPLATE OUTPUT");
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    if (!in) throw failure(std::string("cannot read ") + argv[1]);
    const std::string completion = completion_from(read.str());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << completion;
    out.close();
    if (!out) throw failure(std::string("cannot write ") + argv[2]);
    return 0;
  } catch (const failure& error) {
    std::fprintf(stderr, "make_completion: %s\n", error.what());
    return 1;
  }
}
