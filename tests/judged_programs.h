// Programs for --judge and --stress to run: judged_program in a given mode,
// at a path whose file name without extension is the mode.  On POSIX a
// script with a "#!" line that runs it with the mode as its argument; on
// Windows a copy of it, which reads its mode from its own name.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_dir.h"

namespace cubecases::testing {

// Makes `folder`/`mode` (".sh" or ".exe") in `dir` and returns its path.
inline std::string make_judged_program(const scratch_dir& dir, const std::string& folder,
                                       const std::string& mode) {
  namespace fs = std::filesystem;
  fs::create_directories(scratch_dir::native(dir.file(folder)));
#ifdef _WIN32
  const std::string path = dir.file(folder + "/" + mode + ".exe");
  fs::copy_file(scratch_dir::native(CUBECASES_TEST_PROGRAM), scratch_dir::native(path),
                fs::copy_options::overwrite_existing);
#else
  const std::string path = dir.file(folder + "/" + mode + ".sh");
  std::ofstream(path) << "#!/bin/sh\nexec '" CUBECASES_TEST_PROGRAM "' " << mode << " \"$@\"\n";
  fs::permissions(path, fs::perms::owner_all);
#endif
  return path;
}

}  // namespace cubecases::testing
