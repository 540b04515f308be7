// Helpers shared by the end-to-end tests of the built program: the names
// and the soundness of a set it wrote.  They read case files and recount
// answers, so they need the set and count layers, above the test support
// library: they live beside the tests of the program.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "closed_flip_count.h"
#include "launcher.h"
#include "manifest.h"
#include "scratch_dir.h"

namespace cubecases::testing {

// The file names of the cases 1 to case_count.
inline std::set<std::string> case_names(int case_count) {
  std::set<std::string> names;
  for (int i = 1; i <= case_count; ++i) {
    names.insert(input_file_name(i));
    names.insert(answer_file_name(i));
  }
  return names;
}

// The names a run leaves that read its case count and completed the cases
// 1 to case_count: their files and the manifest.
inline std::set<std::string> set_names(int case_count) {
  std::set<std::string> names = case_names(case_count);
  names.insert(kManifestName);
  return names;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The case's input file reads back in the generated layout, and its answer
// file holds exactly the answer recomputed from it.
inline void expect_sound_case(const scratch_dir& dir, int case_number) {
  const cube_case read = read_case_file(dir.file(input_file_name(case_number)));
  const int answer = count_closed_flip_sets(read.partners.data(), read.n, read.m);
  EXPECT_EQ(dir.read(answer_file_name(case_number)), answer_file_text(answer))
      << "case " << case_number;
}

}  // namespace cubecases::testing
