// What a temporary_directory (process.h) needs of the platform: made and
// removed by each platform's process unit, registered with the
// interruption registry by the one platform-free unit,
// temporary_directory.cpp.  No other unit includes this.
#pragma once

#include <string>

namespace cubecases {

// Makes a fresh, empty directory in the system's temporary directory;
// its absolute path, with '/' between names.  Throws failure ("cannot
// create a temporary directory: why").
std::string make_temporary_directory();

// Removes `path` with everything in it, whatever rights a program left on
// what it made; a failure is ignored (nothing is left to report it to).
void remove_directory_tree(const std::string& path);

}  // namespace cubecases
