#include "cube_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <cstdint>
#include <random>
#include <vector>

namespace cubecases {
namespace {

// A random source that plays back fixed values and counts its calls.
struct scripted_source {
  std::vector<std::uint32_t> values;
  std::size_t calls = 0;
  std::uint32_t operator()() { return values[calls++ % values.size()]; }
};

TEST(DrawCubeLine, FixedSourcesGiveTheExpectedLines) {
  struct row {
    std::vector<std::uint32_t> values;
    cube_line expected;
  };
  const row rows[] = {
      // Index 0 every time: the pool's last label keeps filling slot 0.
      {{0}, {1, 6, 5, 4, 3, 2}},
      // value mod left picks the last slot every time: the pool in reverse.
      {{5, 4, 3, 2, 1, 0}, {6, 5, 4, 3, 2, 1}},
      // Values far beyond the pool size are taken modulo the labels left.
      {{4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u},
       {4, 1, 6, 5, 2, 3}},
  };
  for (const row& r : rows) {
    scripted_source source{r.values};
    EXPECT_EQ(draw_cube_line(source), r.expected);
  }
}

TEST(DrawCubeLine, CallsTheSourceSixTimesPerCube) {
  scripted_source source{{7, 1, 9}};
  for (int cube = 1; cube <= 10; ++cube) {
    draw_cube_line(source);
    EXPECT_EQ(source.calls, 6u * static_cast<std::size_t>(cube));
  }
}

TEST(DrawCubeLine, EveryLineIsAnArrangementAndEveryRowAPairing) {
  std::mt19937 engine(12345);
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  std::vector<int> seen_first(kFaceCount + 1, 0);
  for (int cube = 0; cube < 6000; ++cube) {
    const cube_line line = draw_cube_line(next_random);
    ASSERT_TRUE(is_arrangement(line));
    ++seen_first[line[0]];
    const partner_row row = partners_of(line);
    for (label x = 1; x <= kFaceCount; ++x) {
      ASSERT_NE(row[x], x);
      ASSERT_EQ(row[row[x]], x);
    }
  }
  // Every label comes first now and then: the draw is not stuck.
  for (label x = 1; x <= kFaceCount; ++x) EXPECT_GT(seen_first[x], 800) << x;
}

TEST(PartnersOf, PairsPositionsOneSixTwoFourThreeFive) {
  EXPECT_EQ(partners_of({3, 1, 2, 6, 5, 4}), (partner_row{0, 6, 5, 4, 3, 2, 1}));
  // The line a zero source draws: 1-2, 6-4, 5-3.
  EXPECT_EQ(partners_of({1, 6, 5, 4, 3, 2}), (partner_row{0, 2, 1, 5, 6, 3, 4}));
}

TEST(IsArrangement, RejectsRepeatsAndLabelsOutOfRange) {
  EXPECT_TRUE(is_arrangement({6, 5, 4, 3, 2, 1}));
  EXPECT_FALSE(is_arrangement({1, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(is_arrangement({0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(is_arrangement({1, 2, 3, 4, 5, 7}));
}

TEST(AppendCubeLine, WritesSixLabelsSeparatedBySpaces) {
  std::string text = "2 0\n";
  append_cube_line(text, {3, 1, 2, 6, 5, 4});
  EXPECT_EQ(text, "2 0\n3 1 2 6 5 4\n");
}

TEST(DrawCase, DrawsTheCasesOfARunInOrderFromOneStream) {
  // The README's worked example, seed 1: the cubes of case 2 follow those
  // of case 1 in the stream.
  std::mt19937 engine(1);
  const drawn_case first = draw_case(3, 0, engine);
  const drawn_case second = draw_case(2, 5, engine);
  EXPECT_EQ(first.input_text, "3 0\n2 5 1 3 6 4\n6 2 4 1 3 5\n5 4 2 1 3 6\n");
  EXPECT_EQ(second.input_text, "2 5\n3 2 6 1 4 5\n4 2 3 6 5 1\n");
  // Cube 1 of case 1 pairs 2-4, 5-3 and 1-6.
  ASSERT_EQ(first.partners.size(), 3u);
  EXPECT_EQ(first.partners[0], (partner_row{0, 6, 4, 5, 2, 3, 1}));
  EXPECT_EQ(second.partners.size(), 2u);
}

// The opposite pairs of a line, each pair and the three sorted.
std::vector<std::pair<label, label>> pairs_of_line(const cube_line& line) {
  std::vector<std::pair<label, label>> pairs = {
      {line[0], line[5]}, {line[1], line[3]}, {line[2], line[4]}};
  for (auto& pair : pairs) {
    if (pair.first > pair.second) std::swap(pair.first, pair.second);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(DrawCubeLines, EachKindDrawsItsCubesFromTheStream) {
  std::mt19937 engine(99);
  const std::vector<cube_line> plain = draw_cube_lines(4, cube_kind::plain, engine);
  EXPECT_EQ(plain, std::vector<cube_line>(4, cube_line{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(engine, std::mt19937(99));  // plain takes nothing
  const std::vector<cube_line> alike = draw_cube_lines(5, cube_kind::alike, engine);
  EXPECT_EQ(alike, std::vector<cube_line>(5, alike[0]));
  // Random cubes take six values a cube, as draw_case does.
  std::mt19937 a(5);
  std::mt19937 b(5);
  const std::vector<cube_line> random = draw_cube_lines(7, cube_kind::random, a);
  const drawn_case drawn = draw_case(7, 0, b);
  std::string text = "7 0\n";
  for (const cube_line& line : random) append_cube_line(text, line);
  EXPECT_EQ(drawn.input_text, text);
  EXPECT_EQ(a, b);
  EXPECT_EQ(draw_case(7, 0, a, cube_kind::random).input_text,
            draw_case(7, 0, b, cube_kind::random).input_text);
}

TEST(DrawCubeLines, AlternatingCubesPairTheirFacesDifferentlyAndReorderedOnesAlike) {
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    std::mt19937 engine(seed);
    const std::vector<cube_line> alternating = draw_cube_lines(6, cube_kind::alternating, engine);
    ASSERT_NE(pairs_of_line(alternating[0]), pairs_of_line(alternating[1])) << seed;
    for (std::size_t cube = 0; cube < alternating.size(); ++cube) {
      ASSERT_EQ(alternating[cube], alternating[cube % 2]);
    }
    const std::vector<cube_line> reordered = draw_cube_lines(40, cube_kind::reordered, engine);
    std::set<cube_line> orders;
    for (const cube_line& line : reordered) {
      ASSERT_TRUE(is_arrangement(line));
      ASSERT_EQ(pairs_of_line(line), pairs_of_line(reordered[0])) << seed;
      orders.insert(line);
    }
    EXPECT_GT(orders.size(), 10u) << seed;
  }
  // Every one of the 48 orders of a pairing is reached.
  std::mt19937 engine(1);
  std::set<cube_line> orders;
  for (const cube_line& line : draw_cube_lines(2000, cube_kind::reordered, engine))
    orders.insert(line);
  EXPECT_EQ(orders.size(), 48u);
}

TEST(CubeKind, NamesReadBack) {
  for (cube_kind kind : kCubeKinds) EXPECT_EQ(cube_kind_named(cube_kind_name(kind)), kind);
  EXPECT_FALSE(cube_kind_named("Random"));
  EXPECT_EQ(cube_kind_names(), "random, alike, alternating, reordered and plain");
}

}  // namespace
}  // namespace cubecases
