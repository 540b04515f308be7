// What a temporary_directory and a working_directory (process.h) need of
// the platform: made, emptied and removed by each platform's process unit, registered with the
// interruption registry by the one platform-free unit,
// temporary_directory.cpp.  No other unit includes this.
#pragma once

#include <string>

namespace cubecases {

// Makes a fresh, empty directory in the system's temporary directory;
// its absolute path, with '/' between names.  Throws failure ("cannot
// create a temporary directory: why").
std::string make_temporary_directory();

// Empties `path`, a directory make_temporary_directory made that a run
// used, of what the run left in it, and gives it back the rights it was
// made with; true when it is then an empty directory of this user at that
// path, to be used again; false when it is not (the run moved it away or
// put something else in its place, or what it left cannot be removed), to
// be removed.
bool empty_directory(const std::string& path);

// Removes `path` with everything in it, whatever rights a program left on
// what it made; a failure is ignored (nothing is left to report it to).
void remove_directory_tree(const std::string& path);

}  // namespace cubecases
