// The text of --help: how to call cubecases, each option, the exit statuses.
#pragma once

#include <string>

namespace cubecases {

// The synopsis lines and the option list come from the option table
// (option_table.h), in its order.
std::string usage_text();

}  // namespace cubecases
