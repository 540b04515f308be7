// A problem's package written again from another plan: what the files
// cubecases wrote for the earlier plan leave that the new plan does not
// write.  The earlier plan is known from the manifest on disk before the
// run publishes its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "manifest.h"
#include "yaml_document.h"

namespace cubecases {

// Whether `key` is one by which a judge grades a problem or a group (type,
// grading, on_reject, range, accept_score, grader_flags): cubecases writes
// each only for the plans that need it, so one it does not write for a
// plan is left from another.
bool is_grading_key(std::string_view key);

// The top-level keys that `previous` (a file as cubecases wrote it for
// the earlier plan; null when unknown) has and `current` (as it writes it
// now) lacks, and the grading keys of `on_disk` that `current` lacks: the
// keys of an old plan (type: scoring, grading:) that a merge with the file
// on disk must not keep.
std::vector<std::string> keys_no_longer_written(const yaml_document* previous,
                                                const yaml_document& current,
                                                const yaml_document& on_disk);

// `document`'s text without the top-level entries of `keys`, each with the
// comment lines right above it; every other byte is kept.  A flow mapping
// at the top is kept whole.
std::string without_top_level_keys(const yaml_document& document,
                                   const std::vector<std::string>& keys);

// Removes from the current directory the files cubecases wrote for the
// problem `previous` describes and no longer writes for `current`: case
// files of the old cases, package files that only the old plan had (a
// statement, which is the setter's, stays), and then the old groups'
// folders that are left empty.  A file that is not there is skipped.
// Throws `failure` when one cannot be removed.
void remove_files_of_earlier_plan(file_system& files, const manifest& previous,
                                  const manifest& current);

// Removes each testdata.yaml under the case folders that the package of
// `current` does not write and that cubecases wrote (its first line is
// the "# Written by cubecases" one): left by a run of another plan that
// was stopped after it published its cases, when the earlier plan is no
// longer known.  A setter's own stays, for --verify to name.  Throws
// `failure` when one cannot be read or removed.
void remove_testdata_not_written(file_system& files, const manifest& current);

}  // namespace cubecases
