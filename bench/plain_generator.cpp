// The yardstick of a generating run's own cost: a plain generator that reads
// the same parameters and writes the same case files in the dot layout
// (.1.in, .1.out, ...) with fopen, one file after the other, with no
// temporary name, no flush, no manifest and no lock.  What cubecases costs
// beyond it is the price of its guarantees.
//
//   printf '100000\n' >p; yes '1 0' | head -n 100000 >>p
//   (cd fresh && /usr/bin/time -v ../build/bench/cubecases_plain_generator --seed 7 <../p)
//
// The files are those of `cubecases --seed 7 --no-manifest` on the same input.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "closed_flip_count.h"
#include "cube_draw.h"

namespace {

bool write_file(const std::string& name, const std::string& text) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seed = 0;
  if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
    seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  }
  std::mt19937 engine(seed);
  int cases = 0;
  if (std::scanf("%d", &cases) != 1) return 1;
  for (int number = 1; number <= cases; ++number) {
    int n = 0;
    int m = 0;
    if (std::scanf("%d %d", &n, &m) != 2) return 1;
    const cubecases::drawn_case drawn = cubecases::draw_case(n, m, engine);
    const int answer = cubecases::count_closed_flip_sets(drawn.partners.data(), n, m);
    const std::string stem = "." + std::to_string(number);
    if (!write_file(stem + ".in", drawn.input_text) ||
        !write_file(stem + ".out", std::to_string(answer) + "\n")) {
      std::perror("cubecases_plain_generator");
      return 1;
    }
  }
  return 0;
}
