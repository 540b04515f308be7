// The generating run: parameters in, numbered case files out.
#pragma once

#include <cstdint>
#include <cstdio>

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
// directory through `files`.  The files are a pure function of the
// parameters and the seed, whatever the number of jobs.
// Throws `failure` ("case 2: expected m, found end of input", "cannot write
// .2.in: No space left on device"); the cases published before it stay.
void generate_cases(std::FILE* parameters, const generate_settings& settings, file_system& files);

}  // namespace cubecases
