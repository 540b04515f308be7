#include "stress_draw.h"

#include <cstdint>
#include <iterator>

#include "cube_draw.h"

namespace cubecases {
namespace {

// What a reaching shape's cubes are: a small row of draw_stress_case, all
// alike, or each drawn on its own.
enum class row_kind { small, alike, uniform };

// How its m is set: `m` itself, n + `m`, or drawn from -2 to n + 2.
enum class m_rule { fixed, past_n, drawn };

struct reaching_shape {
  row_kind row;
  int n;  // for small rows, drawn up to max_n
  m_rule rule;
  int m;
};

// The shapes in the order they are drawn: the cheap ones spread among the
// large ones.  docs/judging.md lists what each reaches.
constexpr reaching_shape kReachingShapes[] = {
    {row_kind::small, 0, m_rule::fixed, kLeastM},
    {row_kind::alike, 29, m_rule::fixed, 0},
    {row_kind::alike, kMaxCubes, m_rule::fixed, 0},
    {row_kind::small, 0, m_rule::fixed, kGreatestM},
    {row_kind::alike, 29, m_rule::fixed, 15},
    {row_kind::alike, 30, m_rule::fixed, 0},
    {row_kind::alike, 62, m_rule::fixed, 0},
    {row_kind::alike, 24, m_rule::fixed, 0},
    {row_kind::alike, 27, m_rule::fixed, 0},
    {row_kind::alike, 177, m_rule::fixed, 0},
    {row_kind::alike, kMaxCubes, m_rule::past_n, 0},
    {row_kind::alike, kMaxCubes, m_rule::past_n, 1},
    {row_kind::alike, kMaxCubes, m_rule::fixed, kLeastM},
    {row_kind::uniform, kMaxCubes, m_rule::drawn, 0},
};

int drawn_m(std::mt19937& engine, int n) {
  return kLowestDrawnM + static_cast<int>(engine() % static_cast<std::uint32_t>(n + 5));
}

}  // namespace

stress_case draw_stress_case(std::mt19937& engine, int max_n) {
  stress_case one;
  const int n = 1 + static_cast<int>(engine() % static_cast<std::uint32_t>(max_n));
  one.m = drawn_m(engine, n);
  auto next = [&engine] { return engine(); };
  switch (engine() % 3) {
    case 0:  // uniform
      for (int cube = 0; cube < n; ++cube) one.cubes.push_back(draw_cube_line(next));
      break;
    case 1:  // all alike
      one.cubes.assign(static_cast<std::size_t>(n), draw_cube_line(next));
      break;
    default: {  // a few distinct cubes
      std::vector<cube_line> few;
      const int count = 2 + static_cast<int>(engine() % 2);
      for (int at = 0; at < count; ++at) few.push_back(draw_cube_line(next));
      for (int cube = 0; cube < n; ++cube) {
        one.cubes.push_back(few[engine() % static_cast<std::uint32_t>(count)]);
      }
      break;
    }
  }
  return one;
}

std::size_t reaching_shape_count() { return std::size(kReachingShapes); }

stress_case draw_reaching_case(std::mt19937& engine, std::size_t index, int max_n) {
  const reaching_shape& shape = kReachingShapes[index];
  stress_case one;
  auto next = [&engine] { return engine(); };
  switch (shape.row) {
    case row_kind::small: one = draw_stress_case(engine, max_n); break;
    case row_kind::alike:
      one.cubes.assign(static_cast<std::size_t>(shape.n), draw_cube_line(next));
      break;
    case row_kind::uniform:
      for (int cube = 0; cube < shape.n; ++cube) one.cubes.push_back(draw_cube_line(next));
      break;
  }
  const int n = static_cast<int>(one.cubes.size());
  switch (shape.rule) {
    case m_rule::fixed: one.m = shape.m; break;
    case m_rule::past_n: one.m = n + shape.m; break;
    case m_rule::drawn: one.m = drawn_m(engine, n); break;
  }
  return one;
}

stress_case draw_stress_try(std::mt19937& engine, int attempt, int max_n) {
  if (attempt % kReachingEvery != 0) return draw_stress_case(engine, max_n);
  const auto turn = static_cast<std::size_t>(attempt / kReachingEvery - 1);
  return draw_reaching_case(engine, turn % reaching_shape_count(), max_n);
}

}  // namespace cubecases
