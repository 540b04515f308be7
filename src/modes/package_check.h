// --verify on a problem's package: the files around the cases (problem.yaml,
// every testdata.yaml, the input validator) checked against the manifest
// the cases were published with, and every file under the case folders
// that is no case of the manifest checked as a case a setter added.
#pragma once

#include <string>
#include <vector>

#include "case_set.h"
#include "file_system.h"
#include "manifest.h"

namespace cubecases {

// What the check found: faults make the set unsound; notes do not.
struct package_findings {
  std::vector<std::string> faults;  // each a full line ("data/testdata.yaml: ...")
  std::vector<std::string> notes;
  // Words for a sound set's summary line, or "" (see run_validator below).
  std::string summary;
};

// Checks the package in the current directory around the set `set` that
// the manifest `header` describes (a problem's: it has groups, in a layout
// whose package has files; for any other nothing is found):
//   - each YAML file cubecases writes for the plan is there, and each key
//     it writes (type, name, limits, the grading keys, the validator's
//     flags) has the value the manifest gives; a grading key it does not
//     write for this plan (type: scoring, grading:, range, grader_flags,
//     on_reject, accept_score) is a fault, a setter's own key (license:,
//     uuid:) is not;
//   - a testdata.yaml in a folder of no group's;
//   - each data/invalid_input file of a 2025-09 package is there (and its
//     .yaml gives the bounds cubecases writes); they are no case files;
//   - the input validator is there; one whose text is not the one
//     cubecases writes is a note (a setter may tighten it), not a fault;
//   - every file under the case folders that is no case of the manifest:
//     an input file is a case a setter added, read as the validator reads
//     it (the generated layout), within its group's bounds, with an
//     answer file beside it that holds the count of its cubes; an answer
//     file with no input file and any other file are faults.
//   - in a package that carries the validator and has no place for
//     invalid inputs (the legacy Kattis format), the validator is built and
//     run on cubecases' invalid inputs, each of which it must reject, and
//     on every case input of the package that no fault names already, with the flags of the nearest
//     testdata.yaml above it that gives them, each of which it must accept
//     (run_package_validator, validator_run.h); when it is run and finds no
//     fault, `summary` says so ("the validator rejects all 40 invalid
//     inputs (built with c++)").
// Files that find_case_set already reports (set.name_faults, and all in a
// stray folder) are left to it.  Throws failure when a file cannot be
// read, as read_package does.
// Whether check_package runs the package's validator for the manifest
// `header` (a problem's, in a layout whose package carries the validator
// and has no place for invalid inputs), so that the caller can make ready
// what runs programs (prepare_to_run_programs) before it starts threads.
bool runs_package_validator(const manifest& header);

// `faulty_inputs` are the case inputs already reported faulty (by
// --verify's check of the cases), which the validator is not run on.
package_findings check_package(file_system& files, const manifest& header, const case_set& set,
                               const std::vector<std::string>& faulty_inputs = {});

}  // namespace cubecases
