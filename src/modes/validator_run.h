// --verify on a package whose format has no place for invalid inputs (the
// legacy Kattis format): the package's own input validator, built once as
// the judges build it, must reject each of cubecases' invalid inputs
// (invalid_inputs.h) and accept each case of the package.
#pragma once

#include <string>
#include <vector>

#include "file_system.h"

namespace cubecases {

// A case input of the package and the arguments its validator is run with
// there (its folder's input_validator_flags, as words).
struct validated_case {
  std::string input;  // relative to the package
  std::vector<std::string> arguments;
};

// What the runs found: faults make the set unsound, notes do not.  On a
// sound run `summary` holds the words for the summary line ("the validator
// rejects all 40 invalid inputs (built with c++)"); else it is empty.
struct validator_findings {
  std::vector<std::string> faults;  // each a full line
  std::vector<std::string> notes;
  std::string summary;
};

// Builds the C++ sources of the folder `validator` of the package in the
// current directory (its .cpp, .cc, .cxx and .c++ files; `validator` names
// it in the messages) with find_cxx_compiler's compiler and
// cxx_build_flags(), once, into a temporary directory; then runs it as
// Kattis' tools run an input validator: each invalid input from standard
// input with its own arguments, where anything but status 43 (invalid) is
// a fault that names the input and the rule it breaks; then each of
// `cases`, where anything but status 42 (valid) is a fault that names the
// case.  A run is held to 30 seconds of CPU time and 1 GB (the judges'
// default memory limit), so that a validator that never ends is reported.
// A folder without a source leaves nothing to run (the package check
// reports the missing file).  A validator that does not build is a fault;
// where no compiler is found, or it cannot be started, or the program built
// cannot, the check is skipped with a note that says why.  Throws failure
// when the current directory or a temporary file cannot be had.
// Complexity: one build, and one run per invalid input and case.
validator_findings run_package_validator(file_system& files, const std::string& validator,
                                         const std::vector<validated_case>& cases);

}  // namespace cubecases
