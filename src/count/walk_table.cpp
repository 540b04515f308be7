#include "walk_table.h"

#include <stdexcept>

namespace cubecases {
namespace {

constexpr std::int32_t kPrime998244353 = 998244353;
constexpr std::int32_t kPrime1000000009 = 1000000009;

// x + y modulo `modulus`, for x and y below it (their sum fits an int32).
std::int32_t add_modulo(std::int32_t x, std::int32_t y, std::int32_t modulus) {
  const std::int32_t sum = x + y;
  return sum >= modulus ? sum - modulus : sum;
}

void add_to(walk_count& sum, const walk_count& more) {
  sum.modulo_p = add_modulo(sum.modulo_p, more.modulo_p, kModulus);
  sum.modulo_998244353 = add_modulo(sum.modulo_998244353, more.modulo_998244353, kPrime998244353);
  sum.modulo_1000000009 =
      add_modulo(sum.modulo_1000000009, more.modulo_1000000009, kPrime1000000009);
  sum.modulo_2_to_the_64 += more.modulo_2_to_the_64;
}

void add_to(std::int32_t& sum, std::int32_t more) { sum = add_modulo(sum, more, kModulus); }

walk_count one(walk_count) { return {1, 1, 1, 1}; }
std::int32_t one(std::int32_t) { return 1; }

void check_cube_count(int n) {
  if (!is_supported_cube_count(n)) throw std::invalid_argument(unsupported_cube_count(n));
}

// The walks from `start` across the n cubes, into rows[(b - 1) * (n + 1) + k]:
// the flip sets of k cubes that take it to label b.  A walk flipped to
// kLostLabel is dropped, as it can end at no label.  `next` is scratch of
// the same size.
template <class Count>
void walk_from(const partner_row* maps, int n, label start, std::vector<Count>& rows,
               std::vector<Count>& next) {
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  rows.assign(kFaceCount * side, Count{});
  rows[static_cast<std::size_t>(start - 1) * side] = one(Count{});
  for (int cube = 0; cube < n; ++cube) {
    next = rows;  // the walks that keep their label on this cube
    for (label b = 1; b <= kFaceCount; ++b) {
      const label to = maps[cube][b];
      if (to == kLostLabel) continue;
      const std::size_t from_row = static_cast<std::size_t>(b - 1) * side;
      const std::size_t to_row = static_cast<std::size_t>(to - 1) * side;
      for (std::size_t k = 0; k <= static_cast<std::size_t>(cube); ++k) {
        add_to(next[to_row + k + 1], rows[from_row + k]);
      }
    }
    rows.swap(next);
  }
}

}  // namespace

walk_table::walk_table(const partner_row* partners, int n) : n_(n) {
  check_cube_count(n);
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  counts_.reserve(kFaceCount * kFaceCount * side);
  std::vector<walk_count> rows;
  std::vector<walk_count> next;
  for (label start = 1; start <= kFaceCount; ++start) {
    walk_from(partners, n, start, rows, next);
    counts_.insert(counts_.end(), rows.begin(), rows.end());
  }
}

const walk_count& walk_table::at(label start, label end, int flips) const {
  const std::size_t side = static_cast<std::size_t>(n_) + 1;
  const std::size_t row =
      static_cast<std::size_t>(start - 1) * kFaceCount + static_cast<std::size_t>(end - 1);
  return counts_[row * side + static_cast<std::size_t>(flips)];
}

std::vector<std::int32_t> closed_walks_modulo_p(const partner_row* maps, int n) {
  check_cube_count(n);
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  std::vector<std::int32_t> closed(side, 0);
  std::vector<std::int32_t> rows;
  std::vector<std::int32_t> next;
  for (label start = 1; start <= kFaceCount; ++start) {
    walk_from(maps, n, start, rows, next);
    const std::size_t back = static_cast<std::size_t>(start - 1) * side;
    for (std::size_t k = 0; k < side; ++k) add_to(closed[k], rows[back + k]);
  }
  return closed;
}

}  // namespace cubecases
