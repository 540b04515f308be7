// The generating run against a file system that fails one step of its
// choosing: whatever step fails, the directory keeps only sound cases.

#include "generate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "closed_flip_count.h"
#include "fail_each_step.h"
#include "fake_file_system.h"
#include "manifest.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::answer_file_name;
using testing::entries;
using testing::fake_file_system;
using testing::fake_options;
using testing::fake_step;
using testing::input_file_name;
using testing::inside;
using testing::scratch_dir;

// A generating run of `parameters` in `dir`; returns the failure's message,
// or "" when the run succeeds.
std::string generate_in(const scratch_dir& dir, const std::string& parameters,
                        const generate_settings& settings, file_system& files, int max_cases) {
  const testing::text_stream input(parameters);
  inside here(dir.path());
  std::string message;
  try {
    // A batch closes by size only, so that the steps are the same every time.
    generate_cases(input.get(), settings, files, {max_cases, std::chrono::hours(1), false});
  } catch (const failure& error) {
    message = error.what();
  }
  return message;
}

// Without a manifest, on two threads.
generate_settings without_manifest(std::uint32_t seed, set_layout layout = set_layout::dot) {
  generate_settings settings;
  settings.seed = seed;
  settings.jobs = 2;
  settings.layout = layout;
  return settings;
}

generate_settings with_manifest(std::uint32_t seed, set_layout layout = set_layout::dot) {
  generate_settings settings = without_manifest(seed, layout);
  settings.write_manifest = true;
  settings.version = "0.0-test";
  return settings;
}

std::string generate_in(const scratch_dir& dir, const std::string& parameters, std::uint32_t seed,
                        file_system& files, int max_cases) {
  return generate_in(dir, parameters, without_manifest(seed), files, max_cases);
}

// The regular files in `dir` and its subdirectories, by their names
// relative to it ("input/input0.txt").
std::map<std::string, std::string> files_of(const scratch_dir& dir) {
  std::map<std::string, std::string> files;
  const std::filesystem::path root(dir.path());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(root).generic_string();
    files[name] = dir.read(name);
  }
  return files;
}

constexpr int kCases = 4;

// The names of case i in the layouts the failures are tried in, spelled
// out here apart from the code that names the files: dot's in the
// current directory, and cms's inputs and answers in directories of their
// own, numbered from 0.
struct layout_names {
  set_layout layout = set_layout::dot;

  std::string input(int case_number) const {
    return layout == set_layout::cms ? "input/input" + std::to_string(case_number - 1) + ".txt"
                                     : input_file_name(case_number);
  }
  std::string answer(int case_number) const {
    return layout == set_layout::cms ? "output/output" + std::to_string(case_number - 1) + ".txt"
                                     : answer_file_name(case_number);
  }
  // The case whose file `name` is, among the cases 1 to kCases, or 0.
  int case_of(const std::string& name) const {
    for (int i = 1; i <= kCases; ++i) {
      if (name == input(i) || name == answer(i)) return i;
    }
    return 0;
  }
};

// The answer file's text as counted afresh from the input file.
std::string recounted_answer(const scratch_dir& dir, int case_number,
                             const layout_names& names = {}) {
  const cube_case read = read_case_file(dir.file(names.input(case_number)));
  return answer_file_text(count_closed_flip_sets(read.partners.data(), read.n, read.m));
}

// The case of the nearest step at or before step `number` (from 1) that
// names a case file, or 0.
int case_of_step(const std::vector<fake_step>& steps, int number, const layout_names& names) {
  for (int at = number - 1; at >= 0; --at) {
    const int case_number = names.case_of(steps[static_cast<std::size_t>(at)].file);
    if (case_number != 0) return case_number;
  }
  return 0;
}
constexpr int kBatch = 2;
const char kParameters[] = "5\n3 0\n2 1\n4 2\n1 0\n0 0\n";  // case 5 is an input error
const char kInputError[] = "case 5: n must be between 1 and 1009, got 0";

using set_files = std::map<std::string, std::string>;  // name: contents

// What a generating run of kParameters gave: its failure's message, and
// the directory it ran in with the files it left there.
struct generated {
  std::string message;
  std::unique_ptr<scratch_dir> dir;
  set_files files;
};

// A generating run of kParameters in a fresh directory that holds `before`.
generated generate_over(const set_files& before, const generate_settings& settings,
                        file_system& files) {
  generated run{"", std::make_unique<scratch_dir>(), {}};
  for (const auto& [name, text] : before) {
    std::filesystem::create_directories(std::filesystem::path(run.dir->file(name)).parent_path());
    run.dir->write(name, text);
  }
  run.message = generate_in(*run.dir, kParameters, settings, files, kBatch);
  run.files = files_of(*run.dir);
  return run;
}

// The files of a run that failed no step, over the older set or in an
// empty directory, against which each failed run is judged.
struct fault_free {
  const std::vector<fake_step>& steps;
  const set_files& new_files;
  const set_files& old_files;
  bool over_older_set;
  layout_names names;
};

// Without a manifest: the failure names the step's file and the reason;
// cases 1 to some k hold the new files, as many as the failed step lets
// be published, and the others their old files, only the old input of a
// case of the failed batch whose old answer was removed, or nothing.
void expect_only_sound_cases(const testing::failed_step& failed, const generated& run,
                             const fault_free& clean) {
  const std::string& message = run.message;
  EXPECT_NE(message.find(failed.step.file), std::string::npos) << message;
  const std::string ending = std::string(": ") + testing::kInjectedFault;
  ASSERT_GE(message.size(), ending.size());
  EXPECT_EQ(message.substr(message.size() - ending.size()), ending);

  const set_files& left = run.files;
  const layout_names& names = clean.names;
  const auto is_new = [&](const std::string& name) {
    return left.count(name) != 0 && left.at(name) == clean.new_files.at(name);
  };
  int published = 0;
  while (published < kCases && is_new(names.answer(published + 1)) &&
         is_new(names.input(published + 1))) {
    ++published;
  }
  // A failure in writing case k's files publishes the cases before
  // it; a failure in publishing a batch leaves the batches before it.
  const int k = case_of_step(clean.steps, failed.number, names);
  const std::string& kind = failed.step.kind;
  const bool in_writing =
      kind == "create_file" || kind == "write" || kind == "flush_file" || kind == "close";
  const int expected_published = k == 0 ? 0 : in_writing ? k - 1 : (k - 1) / kBatch * kBatch;
  EXPECT_EQ(published, expected_published);
  for (int i = 1; i <= kCases; ++i) {
    const std::string input_name = names.input(i);
    const std::string answer_name = names.answer(i);
    const bool has_input = left.count(input_name) != 0;
    const bool has_answer = left.count(answer_name) != 0;
    if (has_answer) {
      ASSERT_TRUE(has_input) << answer_name << " without its input";
      EXPECT_EQ(left.at(answer_name), recounted_answer(*run.dir, i, names)) << "case " << i;
    }
    if (i <= published) continue;
    if (has_input) {
      EXPECT_EQ(left.at(input_name), clean.old_files.at(input_name)) << input_name;
    }
    if (has_answer) {
      EXPECT_EQ(left.at(answer_name), clean.old_files.at(answer_name)) << answer_name;
    }
    if (clean.over_older_set && !has_answer) {
      EXPECT_LE(i, published + kBatch) << "case " << i << " lost its old answer";
    }
  }
  std::set<std::string> case_files;
  for (int i = 1; i <= kCases; ++i) case_files.insert({names.input(i), names.answer(i)});
  for (const auto& [name, text] : left) EXPECT_EQ(case_files.count(name), 1u) << name;
}

// The layouts whose cases lie beside each other (dot) and in directories
// of their own (cms), where the inputs are renamed before the answers.
const layout_names kLayouts[] = {{set_layout::dot}, {set_layout::cms}};

// What a failure test runs in: the layout, one flush for all files or a
// flush per file, and an older set (its answers to be removed) or none.
std::string described(const layout_names& names, bool flush_all, bool over_older_set) {
  return std::string(layout_name(names.layout)) +
         (flush_all ? ", one flush for all files" : ", a flush per file") +
         (over_older_set ? ", over an older set" : ", in an empty directory");
}

TEST(GenerateFailures, WhicheverStepFailsOnlySoundCasesAreLeft) {
  for (const layout_names& names : kLayouts) {
    for (const bool flush_all : {true, false}) {
      for (const bool over_older_set : {false, true}) {
        SCOPED_TRACE(described(names, flush_all, over_older_set));
        const fake_options how = fake_options::on_disk(flush_all);
        // The older set, and the files the run writes when nothing fails.
        scratch_dir older;
        fake_file_system no_fault_older(how);
        ASSERT_EQ(generate_in(older, kParameters, without_manifest(1, names.layout), no_fault_older,
                              kBatch),
                  kInputError);
        const set_files old_files = files_of(older);
        ASSERT_EQ(old_files.size(), 2u * kCases);
        const auto run = [&](fake_file_system& files) {
          return generate_over(over_older_set ? old_files : set_files{},
                               without_manifest(2, names.layout), files);
        };
        const auto no_fault = testing::count_steps(how, run);
        ASSERT_EQ(no_fault.result.message, kInputError);
        ASSERT_EQ(no_fault.result.files.size(), 2u * kCases);
        const fault_free clean{no_fault.steps, no_fault.result.files, old_files, over_older_set,
                               names};
        testing::fail_each_step(how, no_fault.steps, run,
                                [&](const testing::failed_step& failed, const generated& left) {
                                  SCOPED_TRACE(failed.what());
                                  expect_only_sound_cases(failed, left, clean);
                                });
      }
    }
  }
}

TEST(GenerateFailures, FlushesAConstantNumberOfTimesPerBatch) {
  // Eight cases over an older set, batches of two growing with the cases
  // published before them: 2, 2 and 4.
  const std::string parameters = "8\n1 0\n2 0\n3 0\n4 0\n5 0\n6 0\n7 0\n8 0\n";
  for (const bool flush_all : {true, false}) {
    scratch_dir dir;
    fake_file_system first(fake_options::on_disk(flush_all));
    fake_file_system again(fake_options::on_disk(flush_all));
    ASSERT_EQ(generate_in(dir, parameters, 1, first, 2), "");
    ASSERT_EQ(generate_in(dir, parameters, 2, again, 2), "");
    // Data, old answers gone, new names: three flushes a batch; where the
    // file system cannot flush all files at once, one a file instead of the
    // first.
    EXPECT_EQ(again.flushes(), flush_all ? 3 * 3 : 3 * 2 + 16) << flush_all;
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(dir.read(answer_file_name(i)), recounted_answer(dir, i));
  }
}

// With a manifest: it lists exactly the cases whose two files are this
// run's, or the older set stands as it was.
void expect_the_new_cases_listed(const generated& run, const fault_free& clean) {
  EXPECT_NE(run.message.find(testing::kInjectedFault), std::string::npos) << run.message;
  const set_files& left = run.files;
  const layout_names& names = clean.names;
  const auto is_new = [&](const std::string& name) {
    return left.count(name) != 0 && left.at(name) == clean.new_files.at(name);
  };
  std::vector<int> new_on_disk;
  for (int i = 1; i <= kCases; ++i) {
    if (is_new(names.input(i)) && is_new(names.answer(i))) new_on_disk.push_back(i);
  }
  for (const auto& [name, text] : left) {
    EXPECT_TRUE(name == kManifestName || clean.new_files.count(name) != 0) << name << " is left";
  }
  if (left.count(kManifestName) == 0) {
    // Only an empty directory may be left without one, by a run that
    // failed before its first manifest.
    EXPECT_FALSE(clean.over_older_set);
    EXPECT_TRUE(new_on_disk.empty());
    return;
  }
  const manifest listed = parse_manifest(left.at(kManifestName), kManifestName);
  if (listed.seed == 1) {
    // The run failed before it replaced the older manifest, and wrote
    // nothing else: the older set stands as it was.
    EXPECT_EQ(left, clean.old_files);
    return;
  }
  EXPECT_EQ(listed.seed, 2u);
  EXPECT_EQ(listed.case_count, 5);
  std::vector<int> numbers;
  for (const manifest_case& entry : listed.cases) {
    numbers.push_back(entry.number);
    EXPECT_EQ(entry.files.input, names.input(entry.number));
    EXPECT_EQ(entry.files.answer, names.answer(entry.number));
    EXPECT_EQ(answer_file_text(entry.answer), recounted_answer(*run.dir, entry.number, names))
        << "case " << entry.number;
  }
  EXPECT_EQ(numbers, new_on_disk);
}

TEST(GenerateFailures, WhicheverStepFailsTheManifestListsExactlyTheNewCasesOnDisk) {
  const layout_names names;
  for (const bool flush_all : {true, false}) {
    for (const bool over_older_set : {false, true}) {
      SCOPED_TRACE(described(names, flush_all, over_older_set));
      const fake_options how = fake_options::on_disk(flush_all);
      scratch_dir older;
      fake_file_system no_fault_older(how);
      ASSERT_EQ(generate_in(older, kParameters, with_manifest(1), no_fault_older, kBatch),
                kInputError);
      const set_files old_files = files_of(older);
      ASSERT_EQ(old_files.count(kManifestName), 1u);
      const auto run = [&](fake_file_system& files) {
        return generate_over(over_older_set ? old_files : set_files{}, with_manifest(2), files);
      };
      const auto no_fault = testing::count_steps(how, run);
      ASSERT_EQ(no_fault.result.message, kInputError);
      ASSERT_EQ(no_fault.result.files.size(), 2u * kCases + 1);
      const fault_free clean{no_fault.steps, no_fault.result.files, old_files, over_older_set,
                             names};
      testing::fail_each_step(how, no_fault.steps, run,
                              [&](const testing::failed_step& failed, const generated& left) {
                                SCOPED_TRACE(failed.what());
                                expect_the_new_cases_listed(left, clean);
                              });
    }
  }
}

// "count\n" and then `cases` lines "n 0", n running 1, 2, ... 9, 1, ...
std::string small_cases(int count, int cases) {
  std::string parameters = std::to_string(count) + "\n";
  for (int i = 0; i < cases; ++i) parameters += std::to_string(1 + i % 9) + " 0\n";
  return parameters;
}

TEST(GenerateSteps, ARunInAnEmptyDirectoryFlushesOnceAndRemovesNothing) {
  // No older manifest to replace and no old answers: one flush of the
  // data and one of the directory, with the manifest or without.
  for (const bool manifest_too : {true, false}) {
    scratch_dir dir;
    fake_file_system files(fake_options::on_disk(true));
    generate_settings settings = with_manifest(1);
    settings.write_manifest = manifest_too;
    ASSERT_EQ(generate_in(dir, small_cases(20, 20), settings, files, 256), "");
    std::map<std::string, int> kinds;
    for (const fake_step& step : files.steps()) ++kinds[step.kind];
    EXPECT_EQ(kinds["flush_all_files"], 1) << manifest_too;
    EXPECT_EQ(kinds["flush_directory"], 1) << manifest_too;
    EXPECT_EQ(kinds["remove"], 0) << manifest_too;
    EXPECT_EQ(kinds["replace"], manifest_too ? 41 : 40);
  }
}

TEST(GenerateSteps, EveryRenameIsFollowedByAFlushOfItsDirectoryInEveryLayout) {
  // The manifest last of all, in the current directory: in cms no case
  // file lies there.
  for (const set_layout layout :
       {set_layout::dot, set_layout::kattis, set_layout::polygon, set_layout::cms}) {
    SCOPED_TRACE(layout_name(layout));
    for (const bool over_older_set : {false, true}) {
      scratch_dir dir;
      fake_file_system older(fake_options::on_disk(true));
      fake_file_system files(fake_options::on_disk(true));
      if (over_older_set) {
        ASSERT_EQ(generate_in(dir, small_cases(5, 5), with_manifest(1, layout), older, 2), "");
      }
      ASSERT_EQ(generate_in(dir, small_cases(5, 5), with_manifest(2, layout), files, 2), "");
      const std::vector<fake_step>& steps = files.steps();
      int manifest_renames = 0;
      for (std::size_t at = 0; at < steps.size(); ++at) {
        if (steps[at].kind != "replace") continue;
        const std::string& name = steps[at].file;
        manifest_renames += name == kManifestName;
        const std::size_t slash = name.rfind('/');
        const std::string directory =
            slash == std::string::npos ? "the current directory" : name.substr(0, slash);
        bool flushed = false;
        for (std::size_t later = at + 1; later < steps.size() && !flushed; ++later) {
          flushed = steps[later].kind == "flush_directory" && steps[later].file == directory;
        }
        EXPECT_TRUE(flushed) << "step " << at + 1 << ": " << name;
      }
      // Three batches, and the manifest that lists no case over an older one.
      EXPECT_EQ(manifest_renames, over_older_set ? 4 : 3);
    }
  }
}

TEST(GenerateSteps, ManifestBytesStayWithinThreeTimesTheLastManifestAtAnyPace) {
  // A deadline of 0 stands for input slower than any deadline: every case
  // is due as soon as it is staged.  A batch size of 1 the same for fast
  // input.
  for (const std::chrono::milliseconds wait :
       {std::chrono::milliseconds(0), std::chrono::milliseconds(std::chrono::hours(1))}) {
    for (const int cases : {1, 2, 3, 10, 100, 400}) {
      scratch_dir dir;
      fake_file_system files(fake_options::on_disk(true));
      const testing::text_stream input(small_cases(cases, cases));
      {
        inside here(dir.path());
        generate_cases(input.get(), with_manifest(3), files, {1, wait, false});
      }
      const std::size_t last = dir.read(kManifestName).size();
      const std::size_t written = files.bytes_written_for(kManifestName);
      EXPECT_GE(written, last);
      EXPECT_LE(written, 3 * last) << cases << " cases, deadline " << wait.count() << " ms";
      EXPECT_EQ(parse_manifest(dir.read(kManifestName), kManifestName).cases.size(),
                static_cast<std::size_t>(cases));
    }
  }
}

// A parameter source that lists `ready` cases at once and then waits,
// before it says that there are no more, until it is let go.
class stalling_parameters final : public parameter_source {
 public:
  stalling_parameters(int declared, int ready) : declared_(declared), ready_(ready) {}

  int case_count() override { return declared_; }
  std::optional<case_parameters> next_case(int case_number) override {
    if (case_number <= ready_) return case_parameters{1 + case_number % 9, 0};
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return let_go_; });
    return std::nullopt;
  }

  void wait_until_waiting() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return waiting_; });
  }
  void let_go() {
    std::lock_guard<std::mutex> lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }

 private:
  const int declared_;
  const int ready_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool let_go_ = false;
};

TEST(GenerateSteps, CountedCasesAreHandedOverWhileTheReaderWaits) {
  // While the reader is stuck on the case after the `ready` ones, each of
  // them is written, under its names or its temporary ones, and the
  // deadline has published the first, also when it is the only one; a
  // minute only guards against a hang.
  const struct {
    int jobs;
    int ready;
  } rows[] = {{1, 5}, {3, 5}, {2, 1}};
  for (const auto [jobs, ready] : rows) {
    SCOPED_TRACE("jobs " + std::to_string(jobs) + ", " + std::to_string(ready) + " ready");
    scratch_dir dir;
    fake_file_system files(fake_options::on_disk(true));
    stalling_parameters parameters(10, ready);
    generate_settings settings = with_manifest(4);
    settings.jobs = jobs;
    std::string message;
    {
      inside here(dir.path());
      std::thread run([&] {
        try {
          generate_cases(parameters, settings, files, {256, std::chrono::milliseconds(1)});
        } catch (const failure& error) {
          message = error.what();
        }
      });
      parameters.wait_until_waiting();
      const auto handed_over = [&] {
        const std::set<std::string> names = entries(dir);
        if (names.count(answer_file_name(1)) == 0 || names.count(kManifestName) == 0) return false;
        const auto staging = names.lower_bound(kStagingPrefix);
        for (int i = 2; i <= ready; ++i) {
          const std::string answer = answer_file_name(i);
          const bool staged = staging != names.end() && staging->rfind(kStagingPrefix, 0) == 0 &&
                              dir.exists(*staging + "/" + answer);
          if (names.count(answer) == 0 && !staged) return false;
        }
        return true;
      };
      bool done = false;
      for (int tick = 0; tick < 6000 && !(done = handed_over()); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(done);
      parameters.let_go();
      run.join();
    }
    EXPECT_EQ(message, "");
    EXPECT_EQ(parse_manifest(dir.read(kManifestName), kManifestName).cases.size(),
              static_cast<std::size_t>(ready));
    for (int i = 1; i <= ready; ++i) {
      EXPECT_EQ(dir.read(answer_file_name(i)), recounted_answer(dir, i));
    }
  }
}

}  // namespace
}  // namespace cubecases
