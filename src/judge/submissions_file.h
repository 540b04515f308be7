// submissions/submissions.yaml of a 2025-09 package read into the rules of
// its submission globs, after the default folders' rules it may change.
#pragma once

#include <string>
#include <vector>

#include "expectation_rules.h"
#include "file_system.h"
#include "yaml_document.h"

namespace cubecases {

// Where a 2025-09 package keeps its submissions' metadata.
inline constexpr const char* kSubmissionsFile = "submissions/submissions.yaml";

// The rules of `document` (a submissions.yaml) after the default folders'
// (default_folder_rules): a key that is a default folder's name
// ("time_limit_exceeded", or "time_limit_exceeded/") changes that folder's
// rule, the keys it gives replacing the default's and the rest kept; every
// other key is a submission glob with rules of its own.  Under a glob:
// permitted and required (sequences of AC, WA, TLE, RTE, none empty),
// score (a number, or a list of two, the first not above the second),
// use_for_time_limit (true, false, lower, upper), message, language,
// entrypoint (strings), model_solution (true or false), authors; and any
// key that names test data groups or cases (its first part sample,
// secret or a glob with '*'), with permitted, required, score, message
// and use_for_time_limit for the cases it holds.  Throws `failure`
// ("submissions/submissions.yaml: line 3: `accepted/x.py`: permitted:
// MLE is not a verdict of the format (AC, WA, TLE, RTE)") for an unknown
// key or a value of the wrong kind.  Complexity: O(size of the file).
std::vector<submission_rules> submission_rules_of(const yaml_document& document);

// The rules of the package in the current directory: those of its
// submissions.yaml when it has one, else the default folders'.  Throws
// `failure` as submission_rules_of does, and when the file cannot be read
// or is not YAML.
std::vector<submission_rules> read_submission_rules(file_system& files);

}  // namespace cubecases
