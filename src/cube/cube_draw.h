// Drawing random cubes and deriving which of their faces are opposite.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cube.h"

namespace cubecases {

// Draws one cube: a random arrangement of the labels 1 to 6.
//
// `next_random` is called exactly six times, and each value v picks one of
// the `left` labels still in the pool as pool[v mod left]; the picked slot is
// then filled with the last label of the pool.  A source that always returns
// 0 draws 1 6 5 4 3 2.  The result is a pure function of the six values.
//
// RandomSource: a callable returning std::uint32_t (for example a lambda
// around std::mt19937).  Complexity: O(1).
template <class RandomSource>
cube_line draw_cube_line(RandomSource&& next_random) {
  std::array<label, kFaceCount> pool{1, 2, 3, 4, 5, 6};
  cube_line line{};
  std::uint32_t left = kFaceCount;
  for (int position = 0; position < kFaceCount; ++position) {
    const std::uint32_t value = static_cast<std::uint32_t>(next_random());
    const std::uint32_t pick = value % left;
    line[position] = pool[pick];
    pool[pick] = pool[left - 1];
    --left;
  }
  return line;
}

// True when `line` holds each of the labels 1 to 6 exactly once.
bool is_arrangement(const cube_line& line);

// The partner row of a cube line: the labels at positions 1 and 6, 2 and 4,
// 3 and 5 (counting from 1) are partners.
// Constraint: is_arrangement(line).  Complexity: O(1).
partner_row partners_of(const cube_line& line);

// Appends the line as written to an input file: "a b c d e f\n".
void append_cube_line(std::string& out, const cube_line& line);

// How the cubes of a case are drawn.  Every kind is a pure function of
// the values it takes from the stream:
//   random       each cube its own arrangement: six values a cube
//   alike        one arrangement (six values), written n times
//   alternating  two arrangements whose pairings differ (the second drawn
//                again, six values at a time, while it pairs the faces as
//                the first does), written first, second, first, ...; the
//                second is drawn also for n = 1
//   reordered    one arrangement (six values), then each cube that pairing
//                written in one of its 48 orders (which pair goes to which
//                two opposite positions, and each pair's way round): one
//                value a cube, value mod 48
//   plain        every cube 1 2 3 4 5 6; no value taken
enum class cube_kind : std::uint8_t { random, alike, alternating, reordered, plain };
inline constexpr cube_kind kCubeKinds[] = {cube_kind::random, cube_kind::alike,
                                           cube_kind::alternating, cube_kind::reordered,
                                           cube_kind::plain};

// "random", "alike", "alternating", "reordered" or "plain".
const char* cube_kind_name(cube_kind kind);

// The kind of that name, or nothing.
std::optional<cube_kind> cube_kind_named(std::string_view name);

// "random, alike, alternating, reordered and plain", for a message.
std::string cube_kind_names();

// The lines of n cubes of `kind` drawn from `engine`.
// Constraint: n >= 0.  Complexity: O(n), expected.
std::vector<cube_line> draw_cube_lines(int n, cube_kind kind, std::mt19937& engine);

// One case as drawn: the text of its input file and its partner rows.
struct drawn_case {
  std::string input_text;             // "n m\n", then one line per cube
  std::vector<partner_row> partners;  // partners[i]: the row of cube i + 1
};

// Draws the n cubes of a case with least number of flips m from `engine`:
// six values per cube, cube after cube, so that the cases of a run drawn in
// order from one stream follow each other in it.  The text starts with the
// line "n m" as given.  A generating run and a check that regenerates a
// set both draw through here, so their bytes agree.  Cubes of another kind
// than random are drawn as draw_cube_lines draws them.
// Constraint: kMinCubes <= n <= kMaxCubes.  Complexity: O(n).
drawn_case draw_case(int n, int m, std::mt19937& engine, cube_kind kind = cube_kind::random);

}  // namespace cubecases
