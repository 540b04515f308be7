// The main of the OS layer's tests: it starts what runs the programs first,
// while this process is small and has one thread, as --judge and --stress
// do, so that no test's peak counts the memory of the test process.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include "process.h"

namespace cubecases::testing {
// Open without close-on-exec since before the launcher started, as a
// descriptor a shell hands to cubecases (program_launcher_test.cpp).
int handed_down_descriptor = -1;
}  // namespace cubecases::testing

int main(int argc, char** argv) {
#ifndef _WIN32
  cubecases::testing::handed_down_descriptor = ::open("/dev/null", O_RDONLY);
#endif
  cubecases::prepare_to_run_programs();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
