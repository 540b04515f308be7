// Programs for --judge and --stress to run: judged_program in a given mode,
// at a path whose file name without extension is the mode.  On POSIX a
// script with a "#!" line that runs it with the mode as its argument; on
// Windows a copy of it, which reads its mode from its own name.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_dir.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace cubecases::testing {

// Whether the tests run under Wine, whose job objects neither enforce nor
// account for CPU time and memory.
inline bool running_under_wine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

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
