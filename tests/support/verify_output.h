// What --verify says of a set's soundness alone: its output with the
// strength left out (the warning lines of the bounds no case reaches, and
// the words after "; " on a sound set's summary line), for the tests of
// soundness; the strength has tests of its own.  So are the words of a
// legacy Kattis package's validator run (the summary's "; the validator
// rejects ..." and the note where it was skipped, on a machine without a
// C++ compiler), which have tests of their own (validator_run_test.cpp):
// those of a fault stay.
#pragma once

#include <string>

namespace cubecases {

inline std::string without_strength(const std::string& out) {
  std::string kept;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    std::string line = out.substr(at, end - at);
    at = end;
    if (line.rfind("warning: ", 0) == 0) continue;
    if (line.rfind("note: the validator was not run on ", 0) == 0) continue;
    for (const char* words : {", all sound; catches ", ", all sound; the validator rejects all "}) {
      const std::size_t strength = line.find(words);
      if (strength != std::string::npos) line = line.substr(0, strength) + ", all sound\n";
    }
    kept += line;
  }
  return kept;
}

}  // namespace cubecases
