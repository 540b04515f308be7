// --init: a starter plan, problem.toml, for a problem a setter begins.
#pragma once

#include <string>

#include "file_system.h"

namespace cubecases {

// The name of the plan --init writes, in the current directory.
inline constexpr const char* kStarterPlanName = "problem.toml";

// The starter plan of the problem `name`: samples, a small and a full
// group whose secret cases catch every wrong idea of the catalogue at
// least twice, but dense_table, which no case catches under its memory
// limit of 1024 MB.  Its seed is fixed, so that it always draws the same
// cases.  Constraint: is_problem_name(name).
std::string starter_plan_text(const std::string& name);

// Writes starter_plan_text(name) as kStarterPlanName into the current
// directory.  Throws `failure` for a name that is not a short name
// ("--init: \"Cube\" is not a short name: one or more of a-z and 0-9"),
// when the plan is there already ("problem.toml: exists already; --init
// writes a new plan and leaves this one as it is"), or when it cannot be
// written.
void write_starter_plan(const std::string& name, file_system& files);

}  // namespace cubecases
