/*
 * Turns values from a caller's random engine into cube lines, and cube lines into partner rows and
 * input text. Drawing advances that engine in place, so the order of calls decides which cubes
 * come out. draw_case writes each line to the text and pairs its faces in the same step, which
 * keeps text and partner rows in the same cube order.
 */
#include "cube_draw.h"

#include <algorithm>
#include <iterator>

namespace cubecases {

bool is_arrangement(const cube_line& line) {
  std::array<bool, kFaceCount + 1> seen{};
  for (label face : line) {
    // The range tests come first because seen[face] would otherwise be read outside the array.
    if (face < 1 || face > kFaceCount || seen[face]) return false;
    seen[face] = true;
  }
  return true;
}

partner_row partners_of(const cube_line& line) {
  // Position pairs (0-based) that lie on opposite faces.
  static constexpr int kOpposite[kFaceCount] = {5, 3, 4, 1, 2, 0};
  partner_row row{};
  for (int position = 0; position < kFaceCount; ++position) {
    // Each pair is stored from both ends: 1 2 3 4 5 6 gives row[1] = 6 and later row[6] = 1. Slot
    // 0 is never written for labels 1 to 6.
    row[line[position]] = line[kOpposite[position]];
  }
  return row;
}

void append_cube_line(std::string& out, const cube_line& line) {
  for (int position = 0; position < kFaceCount; ++position) {
    out += static_cast<char>('0' + line[position]);
    out += position + 1 < kFaceCount ? ' ' : '\n';
  }
}

const char* cube_kind_name(cube_kind kind) {
  switch (kind) {
    case cube_kind::random: return "random";
    case cube_kind::alike: return "alike";
    case cube_kind::alternating: return "alternating";
    case cube_kind::reordered: return "reordered";
    case cube_kind::plain: return "plain";
  }
  return "random";
}

// Matches exactly, case included, against the spellings of cube_kind_name.
std::optional<cube_kind> cube_kind_named(std::string_view name) {
  for (cube_kind kind : kCubeKinds) {
    if (name == cube_kind_name(kind)) return kind;
  }
  return std::nullopt;
}

std::string cube_kind_names() {
  std::string names;
  const std::size_t count = std::size(kCubeKinds);
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) names += index + 1 == count ? " and " : ", ";
    names += cube_kind_name(kCubeKinds[index]);
  }
  return names;
}

namespace {

// The pairing of `line` written in order `order` (0 to 47): order / 8
// picks which pair goes to which two opposite positions, and its bits 0,
// 1 and 2 turn each pair the other way round.
cube_line reordered_line(const cube_line& line, std::uint32_t order) {
  // The opposite positions (0-based), pair by pair.
  static constexpr int kPairs[3][2] = {{0, 5}, {1, 3}, {2, 4}};
  static constexpr int kPairOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                            {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  // Needs order < 48 to stay inside the table. Order 11 picks row 1, {0, 2, 1}, and its low bits
  // 011 turn slots 0 and 1, so 1 2 3 4 5 6 becomes 6 5 2 3 4 1.
  const int* pair_order = kPairOrders[order / 8];
  cube_line result{};
  for (int slot = 0; slot < 3; ++slot) {
    const int* from = kPairs[pair_order[slot]];
    const bool turned = ((order >> slot) & 1u) != 0;
    // Both ends of a source pair land on opposite positions, so partners_of gives the same row
    // before and after.
    result[kPairs[slot][0]] = line[from[turned ? 1 : 0]];
    result[kPairs[slot][1]] = line[from[turned ? 0 : 1]];
  }
  return result;
}

}  // namespace

std::vector<cube_line> draw_cube_lines(int n, cube_kind kind, std::mt19937& engine) {
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  std::vector<cube_line> lines;
  lines.reserve(static_cast<std::size_t>(std::max(n, 0)));
  switch (kind) {
    case cube_kind::random:
      for (int cube = 0; cube < n; ++cube) lines.push_back(draw_cube_line(next_random));
      break;
    case cube_kind::alike:
      // The line is drawn once and then copied, so six values are taken even when n is 0.
      lines.assign(static_cast<std::size_t>(n), draw_cube_line(next_random));
      break;
    case cube_kind::alternating: {
      const cube_line first = draw_cube_line(next_random);
      // Partner rows are compared, not lines, since different lines can pair the faces alike. The
      // number of values taken therefore varies.
      cube_line second = draw_cube_line(next_random);
      while (partners_of(second) == partners_of(first)) second = draw_cube_line(next_random);
      for (int cube = 0; cube < n; ++cube) lines.push_back(cube % 2 == 0 ? first : second);
      break;
    }
    case cube_kind::reordered: {
      const cube_line first = draw_cube_line(next_random);
      for (int cube = 0; cube < n; ++cube)
        lines.push_back(reordered_line(first, next_random() % 48));
      break;
    }
    case cube_kind::plain:
      lines.assign(static_cast<std::size_t>(n), cube_line{1, 2, 3, 4, 5, 6});
      break;
  }
  return lines;
}

drawn_case draw_case(int n, int m, std::mt19937& engine, cube_kind kind) {
  drawn_case drawn;
  drawn.input_text = std::to_string(n) + " " + std::to_string(m) + "\n";
  // Twelve bytes a cube: six digits, five spaces and a newline.
  drawn.input_text.reserve(drawn.input_text.size() + 2 * kFaceCount * static_cast<std::size_t>(n));
  drawn.partners.reserve(static_cast<std::size_t>(n));
  if (kind != cube_kind::random) {
    for (const cube_line& line : draw_cube_lines(n, kind, engine)) {
      append_cube_line(drawn.input_text, line);
      drawn.partners.push_back(partners_of(line));
    }
    return drawn;
  }
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  // Takes the same values in the same order as the random case of draw_cube_lines, without holding
  // all lines at once.
  for (int cube = 0; cube < n; ++cube) {
    const cube_line line = draw_cube_line(next_random);
    append_cube_line(drawn.input_text, line);
    drawn.partners.push_back(partners_of(line));
  }
  return drawn;
}

}  // namespace cubecases
