// Which ideas of the catalogue (wrong_ideas.h) a case exposes, all at
// once and far faster than running each on the case's walk table: what
// every idea prints is a sum of a few counts of the case (the right count
// from a least number of flips, the closed walks of each start label, the
// walks in the other arithmetics, the counts of the other readings of the
// cubes), and each of those is counted only over the numbers of flips that
// can still reach m, as closed_flip_count does.  The same verdicts as
// run_wrong_idea and is_exposed, idea by idea.
#pragma once

#include <cstdint>

#include "closed_flip_count.h"
#include "cube.h"
#include "wrong_ideas.h"

namespace cubecases {

// The ideas the case of the n cube lines `lines` and least number of flips
// m exposes under `limits`: bit i for entry i of wrong_ideas() (which holds
// at most 64).
// Constraints: kMinCubes <= n <= kMaxCubes (otherwise
// std::invalid_argument); each line an arrangement of 1 to 6.
// Complexity: O(30 (n - m) n) counts for the right reading flip count by
// flip count and O(30 min(m, n - m) n) for it in each of two 64-bit
// arithmetics (start 6 from the others), O(30 min(m, n - m) n) for the
// reading of label_as_position and O(36 min(m, n - m) n) for that of
// one_way_partners, all two cubes a pass; three counts of
// closed_flip_count (the readings that pair the faces at other positions);
// O(36 n) for m <= 0, O(n) for m > n.  Thread-safe.
std::uint64_t exposed_ideas(const cube_line* lines, int n, int m, const idea_limits& limits);

namespace internal {

// exposed_ideas on the loops of one build: with kernel_path::avx512 those
// of AVX-512 (the kernels of the right reading among them) where this
// program and processor have them, otherwise, and for any other path, the
// portable ones.  The same verdicts on every path.
std::uint64_t exposed_ideas_on(kernel_path path, const cube_line* lines, int n, int m,
                               const idea_limits& limits);

}  // namespace internal

}  // namespace cubecases
