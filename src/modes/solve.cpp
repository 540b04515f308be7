/*
 * Counts the answers of case files on a pool while printing them in input order: futures queue up
 * in the order of the paths, and only the front one is waited for, so a slow file holds back later
 * lines but never reorders them.
 */
#include "solve.h"

#include <deque>
#include <future>

#include "case_file_reader.h"
#include "closed_flip_count.h"
#include "report_line.h"
#include "work_pool.h"

namespace cubecases {

void solve_case_files(const std::vector<std::string>& paths, int jobs, file_system& files,
                      std::FILE* out) {
  work_pool pool(threads_for(jobs, paths.size()));
  const std::size_t window = window_for(pool);
  std::deque<std::future<int>> answers;
  std::size_t next = 0;
  while (next < paths.size() || !answers.empty()) {
    while (next < paths.size() && answers.size() < window) {
      const std::string& path = paths[next++];
      // `path` refers to an element of `paths`, not to a loop local, so the task may use it after
      // this iteration.
      answers.push_back(pool.submit([&files, &path] {
        const cube_case read = read_case_file(files, path, {});
        return count_closed_flip_sets(read.partners.data(), read.n, read.m);
      }));
    }
    // The pool finishes what is in flight before the failure leaves.
    const int answer = answers.front().get();
    answers.pop_front();
    print_line(out, std::to_string(answer));
  }
}

}  // namespace cubecases
