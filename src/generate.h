// The generating run: parameters in, numbered case files out.
#pragma once

#include <cstdint>
#include <cstdio>

#include "case_files.h"
#include "platform.h"

namespace cubecases {

struct generate_settings {
  std::uint32_t seed = 0;  // the seed of the one std::mt19937 stream of the run
  int jobs = 1;            // threads that count answers
};

// Reads the number of cases, then n and m for each case, from `parameters`;
// draws each case's cubes in case order from one std::mt19937 stream seeded
// with settings.seed, counts the answers on settings.jobs threads, and
// publishes the cases .1.in/.1.out, .2.in/.2.out, ... into the current
// directory through `files`, in batches that close as `batch` says (see
// case_publisher).  The files
// are a pure function of the parameters and the seed, whatever the number
// of jobs.
//
// The run holds an exclusive lock on the current directory until the
// process ends, and from its first call on, the process answers SIGINT,
// SIGTERM and SIGHUP (unless they were ignored when it started) by removing
// the temporary files of the run under way, once any batch being published
// is complete, and ending by that signal.
//
// Throws `failure` ("case 2: expected m, found end of input", "cannot write
// .2.in: No space left on device", "another cubecases run is writing cases
// in this directory"); the complete cases before the error are published
// first, and nothing of the failed case is left under its names.
void generate_cases(std::FILE* parameters, const generate_settings& settings, file_system& files,
                    const batch_limits& batch = {});

}  // namespace cubecases
