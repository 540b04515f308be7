// A program for the tests of the program launcher whose 3 GB global array
// is all touched: the memory is the system's to give at exec, untouched,
// and is held once touched.  Kept out of launched_program so that its
// other modes do not need the 3 GB reserved.

#include <unistd.h>

#include <cstddef>

namespace {
char global_array[std::size_t{3} << 30];
}  // namespace

int main() {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t at = 0; at < sizeof global_array; at += page) global_array[at] = 1;
  return global_array[page] == 1 ? 0 : 1;
}
