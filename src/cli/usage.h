// The text of --help: how to call cubecases, each option, the exit statuses.
#pragma once

namespace cubecases {

extern const char kUsage[];

}  // namespace cubecases
