// The generating run against a file system that fails one step of its
// choosing: whatever step fails, the directory keeps only sound cases.

#include "generate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "closed_flip_count.h"
#include "manifest.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::entries;
using testing::inside;
using testing::answer_file_name;
using testing::input_file_name;
using testing::scratch_dir;

// Forwards every step to the real file system, except that step number
// `fail_at` (counting from 1; 0 for none) fails with `kReason` instead of
// being done.  Each step is recorded with the file it concerns.  The lock
// is only counted: the tests run many times in one process, and a process
// cannot take a directory's lock twice.
class failing_file_system final : public file_system {
 public:
  static constexpr const char* kReason = "injected fault";

  failing_file_system(int fail_at, bool flush_all) : fail_at_(fail_at), flush_all_(flush_all) {}

  struct step {
    std::string kind;
    std::string file;  // the final name of the file the step is about
  };
  const std::vector<step>& steps() const { return steps_; }
  int flushes() const { return flushes_; }
  // The bytes written to files that become `final_name`.
  std::size_t bytes_written_for(const std::string& final_name) const {
    const auto found = bytes_.find(final_name);
    return found == bytes_.end() ? 0 : found->second;
  }

  os_result create_temporary(const std::string& final_name, std::string& temporary_name,
                             os_file& file) override {
    if (fails("create_temporary", final_name)) return os_result::failed(kReason);
    const os_result result = real().create_temporary(final_name, temporary_name, file);
    if (result.ok()) {
      open_[file] = final_name;
      if (unflushed_.empty()) unflushed_ = final_name;
    }
    return result;
  }
  os_result write(os_file file, std::string_view bytes) override {
    if (fails("write", open_[file])) return os_result::failed(kReason);
    bytes_[open_[file]] += bytes.size();
    return real().write(file, bytes);
  }
  os_result flush_file(os_file file) override {
    ++flushes_;
    if (fails("flush_file", open_[file])) return os_result::failed(kReason);
    return real().flush_file(file);
  }
  os_result close(os_file file) override {
    const bool fail = fails("close", open_[file]);
    const os_result result = real().close(file);  // closed either way, as close(2) does
    return fail ? os_result::failed(kReason) : result;
  }
  bool can_flush_all_files() override { return flush_all_; }
  os_result flush_all_files() override {
    ++flushes_;
    const std::string first = unflushed_;
    unflushed_.clear();
    if (fails("flush_all_files", first)) return os_result::failed(kReason);
    // Where the system cannot flush all files at once (Windows, the BSDs),
    // a pretended one stands in: the steps around it are what is tested.
    return real().can_flush_all_files() ? real().flush_all_files() : os_result{};
  }
  os_result replace(const std::string& from, const std::string& to) override {
    if (fails("replace", to)) return os_result::failed(kReason);
    return real().replace(from, to);
  }
  os_result remove(const std::string& name, bool& removed) override {
    removed = false;
    if (fails("remove", name)) return os_result::failed(kReason);
    return real().remove(name, removed);
  }
  os_result flush_directory(const std::string& directory) override {
    ++flushes_;
    // Named as the failure's message names it.
    if (fails("flush_directory", directory == "." ? "the current directory" : directory)) {
      return os_result::failed(kReason);
    }
    return real().flush_directory(directory);
  }
  os_result make_directories(const std::string& directory) override {
    return real().make_directories(directory);
  }
  os_result remove_directory(const std::string& directory) override {
    return real().remove_directory(directory);
  }
  os_result open_for_reading(const std::string& name, bool regular_only, os_file& file) override {
    return real().open_for_reading(name, regular_only, file);
  }
  os_result read(os_file file, char* buffer, std::size_t size, std::size_t& got) override {
    return real().read(file, buffer, size, got);
  }
  file_kind kind_of(const std::string& name) override { return real().kind_of(name); }
  os_result list_directory(const std::string& directory,
                           std::vector<std::string>& names) override {
    return real().list_directory(directory, names);
  }
  os_result change_directory(const std::string& directory) override {
    return real().change_directory(directory);
  }
  os_result lock_current_directory(lock_mode, bool& busy) override {
    busy = false;
    if (fails("lock", "the current directory")) return os_result::failed(kReason);
    return {};
  }

 private:
  static file_system& real() { return system_file_system(); }
  bool fails(const char* kind, const std::string& file) {
    steps_.push_back({kind, file});
    return static_cast<int>(steps_.size()) == fail_at_;
  }

  int fail_at_;
  bool flush_all_;
  std::vector<step> steps_;
  std::map<os_file, std::string> open_;
  std::string unflushed_;  // the first file created since the last flush_all_files
  std::map<std::string, std::size_t> bytes_;
  int flushes_ = 0;
};

// A generating run of `parameters` in `dir`; returns the failure's message,
// or "" when the run succeeds.
std::string generate_in(const scratch_dir& dir, const std::string& parameters,
                        const generate_settings& settings, file_system& files, int max_cases) {
  const testing::text_stream input(parameters);
  inside here(dir.path());
  std::string message;
  try {
    // A batch closes by size only, so that the steps are the same every time.
    generate_cases(input.get(), settings, files, {max_cases, std::chrono::hours(1)});
  } catch (const failure& error) {
    message = error.what();
  }
  return message;
}

generate_settings with_manifest(std::uint32_t seed, set_layout kind = set_layout::dot) {
  generate_settings settings;
  settings.seed = seed;
  settings.jobs = 2;
  settings.layout = kind;
  settings.write_manifest = true;
  settings.version = "0.0-test";
  return settings;
}

// Without a manifest, on two threads.
std::string generate_in(const scratch_dir& dir, const std::string& parameters,
                        std::uint32_t seed, file_system& files, int max_cases) {
  generate_settings settings;
  settings.seed = seed;
  settings.jobs = 2;
  return generate_in(dir, parameters, settings, files, max_cases);
}

std::map<std::string, std::string> files_of(const scratch_dir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.read(name);
  }
  return files;
}

// The answer file's text as counted afresh from the input file.
std::string recounted_answer(const scratch_dir& dir, int case_number) {
  const cube_case read = read_case_file(dir.file(input_file_name(case_number)));
  return answer_file_text(count_closed_flip_sets(read.partners.data(), read.n, read.m));
}

// The case of the nearest step at or before step `number` (from 1) that
// names a case file, or 0.
int case_of_step(const std::vector<failing_file_system::step>& steps, int number) {
  for (int at = number - 1; at >= 0; --at) {
    const std::string& file = steps[static_cast<std::size_t>(at)].file;
    if (!file.empty() && file[0] == '.') return std::stoi(file.substr(1));
  }
  return 0;
}

constexpr int kCases = 4;
constexpr int kBatch = 2;
const char kParameters[] = "5\n3 0\n2 1\n4 2\n1 0\n0 0\n";  // case 5 is an input error
const char kInputError[] = "case 5: n must be between 1 and 1009, got 0";

TEST(GenerateFailures, WhicheverStepFailsOnlySoundCasesAreLeft) {
  for (const bool flush_all : {true, false}) {
    for (const bool over_older_set : {false, true}) {
      SCOPED_TRACE(std::string(flush_all ? "one flush for all files" : "a flush per file") +
                   (over_older_set ? ", over an older set" : ", in an empty directory"));
      // The older set, and the files the run writes when nothing fails.
      scratch_dir older, expected;
      failing_file_system no_fault_older(0, flush_all), no_fault(0, flush_all);
      ASSERT_EQ(generate_in(older, kParameters, 1, no_fault_older, kBatch), kInputError);
      const std::map<std::string, std::string> old_files = files_of(older);
      if (over_older_set) {
        for (const auto& [name, text] : old_files) expected.write(name, text);
      }
      ASSERT_EQ(generate_in(expected, kParameters, 2, no_fault, kBatch), kInputError);
      const std::map<std::string, std::string> new_files = files_of(expected);
      ASSERT_EQ(new_files.size(), 2u * kCases);

      const int step_count = static_cast<int>(no_fault.steps().size());
      for (int fail_at = 1; fail_at <= step_count; ++fail_at) {
        const failing_file_system::step failed = no_fault.steps()[fail_at - 1];
        SCOPED_TRACE("step " + std::to_string(fail_at) + ": " + failed.kind + " " + failed.file);
        scratch_dir dir;
        if (over_older_set) {
          for (const auto& [name, text] : old_files) dir.write(name, text);
        }
        failing_file_system files(fail_at, flush_all);
        const std::string message = generate_in(dir, kParameters, 2, files, kBatch);

        // The failure names the step's file and the reason.
        EXPECT_NE(message.find(failed.file), std::string::npos) << message;
        const std::string ending = std::string(": ") + failing_file_system::kReason;
        ASSERT_GE(message.size(), ending.size());
        EXPECT_EQ(message.substr(message.size() - ending.size()), ending);

        // Cases 1 to `published` hold the new files; the others their old
        // files, only the old input of a case of the failed batch whose old
        // answer was removed, or nothing.
        const std::map<std::string, std::string> left = files_of(dir);
        int published = 0;
        while (published < kCases &&
               left.count(answer_file_name(published + 1)) != 0 &&
               left.at(answer_file_name(published + 1)) ==
                   new_files.at(answer_file_name(published + 1)) &&
               left.at(input_file_name(published + 1)) ==
                   new_files.at(input_file_name(published + 1))) {
          ++published;
        }
        // A failure in writing case k's files publishes the cases before
        // it; a failure in publishing a batch leaves the batches before it.
        const int k = case_of_step(no_fault.steps(), fail_at);
        const bool in_writing = failed.kind == "create_temporary" || failed.kind == "write" ||
                                failed.kind == "flush_file" || failed.kind == "close";
        const int expected_published =
            k == 0 ? 0 : in_writing ? k - 1 : (k - 1) / kBatch * kBatch;
        EXPECT_EQ(published, expected_published);
        for (int i = 1; i <= kCases; ++i) {
          const std::string input_name = input_file_name(i);
          const std::string answer_name = answer_file_name(i);
          const bool has_input = left.count(input_name) != 0;
          const bool has_answer = left.count(answer_name) != 0;
          if (has_answer) {
            ASSERT_TRUE(has_input) << answer_name << " without its input";
            EXPECT_EQ(left.at(answer_name), recounted_answer(dir, i)) << "case " << i;
          }
          if (i <= published) continue;
          if (has_input) {
            EXPECT_EQ(left.at(input_name), old_files.at(input_name)) << input_name;
          }
          if (has_answer) {
            EXPECT_EQ(left.at(answer_name), old_files.at(answer_name)) << answer_name;
          }
          if (over_older_set && !has_answer) {
            EXPECT_LE(i, published + kBatch) << "case " << i << " lost its old answer";
          }
        }
        std::set<std::string> case_files;
        for (int i = 1; i <= kCases; ++i) {
          case_files.insert({input_file_name(i), answer_file_name(i)});
        }
        for (const auto& [name, text] : left) EXPECT_EQ(case_files.count(name), 1u) << name;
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
    failing_file_system first(0, flush_all), again(0, flush_all);
    ASSERT_EQ(generate_in(dir, parameters, 1, first, 2), "");
    ASSERT_EQ(generate_in(dir, parameters, 2, again, 2), "");
    // Data, old answers gone, new names: three flushes a batch; where the
    // file system cannot flush all files at once, one a file instead of the
    // first.
    EXPECT_EQ(again.flushes(), flush_all ? 3 * 3 : 3 * 2 + 16) << flush_all;
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(dir.read(answer_file_name(i)), recounted_answer(dir, i));
  }
}

TEST(GenerateFailures, WhicheverStepFailsTheManifestListsExactlyTheNewCasesOnDisk) {
  for (const bool flush_all : {true, false}) {
    for (const bool over_older_set : {false, true}) {
      SCOPED_TRACE(std::string(flush_all ? "one flush for all files" : "a flush per file") +
                   (over_older_set ? ", over an older set" : ", in an empty directory"));
      scratch_dir older, expected;
      failing_file_system no_fault_older(0, flush_all), no_fault(0, flush_all);
      ASSERT_EQ(generate_in(older, kParameters, with_manifest(1), no_fault_older, kBatch),
                kInputError);
      const std::map<std::string, std::string> old_files = files_of(older);
      ASSERT_EQ(old_files.count(kManifestName), 1u);
      ASSERT_EQ(generate_in(expected, kParameters, with_manifest(2), no_fault, kBatch),
                kInputError);
      const std::map<std::string, std::string> new_files = files_of(expected);
      ASSERT_EQ(new_files.size(), 2u * kCases + 1);

      const int step_count = static_cast<int>(no_fault.steps().size());
      for (int fail_at = 1; fail_at <= step_count; ++fail_at) {
        const failing_file_system::step failed = no_fault.steps()[fail_at - 1];
        SCOPED_TRACE("step " + std::to_string(fail_at) + ": " + failed.kind + " " + failed.file);
        scratch_dir dir;
        if (over_older_set) {
          for (const auto& [name, text] : old_files) dir.write(name, text);
        }
        failing_file_system files(fail_at, flush_all);
        const std::string message = generate_in(dir, kParameters, with_manifest(2), files, kBatch);
        EXPECT_NE(message.find(failing_file_system::kReason), std::string::npos) << message;

        // The cases whose two files are this run's.
        const std::map<std::string, std::string> left = files_of(dir);
        const auto is_new = [&](const std::string& name) {
          return left.count(name) != 0 && left.at(name) == new_files.at(name);
        };
        std::vector<int> new_on_disk;
        for (int i = 1; i <= kCases; ++i) {
          if (is_new(input_file_name(i)) && is_new(answer_file_name(i))) new_on_disk.push_back(i);
        }
        for (const auto& [name, text] : left) {
          EXPECT_TRUE(name == kManifestName || new_files.count(name) != 0) << name << " is left";
        }
        if (left.count(kManifestName) == 0) {
          // Only an empty directory may be left without one, by a run that
          // failed before its first manifest.
          EXPECT_FALSE(over_older_set);
          EXPECT_TRUE(new_on_disk.empty());
          continue;
        }
        const manifest listed = parse_manifest(left.at(kManifestName), kManifestName);
        if (listed.seed == 1) {
          // The run failed before it replaced the older manifest, and wrote
          // nothing else: the older set stands as it was.
          EXPECT_EQ(left, old_files);
          continue;
        }
        EXPECT_EQ(listed.seed, 2u);
        EXPECT_EQ(listed.case_count, 5);
        std::vector<int> numbers;
        for (const manifest_case& entry : listed.cases) {
          numbers.push_back(entry.number);
          EXPECT_EQ(entry.files.input, input_file_name(entry.number));
          EXPECT_EQ(entry.files.answer, answer_file_name(entry.number));
          EXPECT_EQ(answer_file_text(entry.answer), recounted_answer(dir, entry.number))
              << "case " << entry.number;
        }
        EXPECT_EQ(numbers, new_on_disk);
      }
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
    failing_file_system files(0, true);
    generate_settings settings = with_manifest(1);
    settings.write_manifest = manifest_too;
    ASSERT_EQ(generate_in(dir, small_cases(20, 20), settings, files, 256), "");
    std::map<std::string, int> kinds;
    for (const failing_file_system::step& step : files.steps()) ++kinds[step.kind];
    EXPECT_EQ(kinds["flush_all_files"], 1) << manifest_too;
    EXPECT_EQ(kinds["flush_directory"], 1) << manifest_too;
    EXPECT_EQ(kinds["remove"], 0) << manifest_too;
    EXPECT_EQ(kinds["replace"], manifest_too ? 41 : 40);
  }
}

TEST(GenerateSteps, EveryRenameIsFollowedByAFlushOfItsDirectoryInEveryLayout) {
  // The manifest last of all, in the current directory: in cms no case
  // file lies there.
  for (const set_layout kind : {set_layout::dot, set_layout::kattis, set_layout::polygon, set_layout::cms}) {
    SCOPED_TRACE(layout_name(kind));
    for (const bool over_older_set : {false, true}) {
      scratch_dir dir;
      failing_file_system older(0, true), files(0, true);
      if (over_older_set) {
        ASSERT_EQ(generate_in(dir, small_cases(5, 5), with_manifest(1, kind), older, 2), "");
      }
      ASSERT_EQ(generate_in(dir, small_cases(5, 5), with_manifest(2, kind), files, 2), "");
      const std::vector<failing_file_system::step>& steps = files.steps();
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
      failing_file_system files(0, true);
      const testing::text_stream input(small_cases(cases, cases));
      {
        inside here(dir.path());
        generate_cases(input.get(), with_manifest(3), files, {1, wait});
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
  // While the reader is stuck on case 6, each of the five cases before it
  // is written, under its names or its temporary ones, and the deadline
  // has published the first; a minute only guards against a hang.
  for (const int jobs : {1, 3}) {
    scratch_dir dir;
    failing_file_system files(0, true);
    stalling_parameters parameters(10, 5);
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
        for (int i = 2; i <= 5; ++i) {
          const std::string answer = answer_file_name(i);
          const auto temporary = names.lower_bound(answer + ".tmp.");
          const bool staged = temporary != names.end() && temporary->rfind(answer + ".tmp.", 0) == 0;
          if (names.count(answer) == 0 && !staged) return false;
        }
        return true;
      };
      bool done = false;
      for (int tick = 0; tick < 6000 && !(done = handed_over()); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(done) << "jobs " << jobs;
      parameters.let_go();
      run.join();
    }
    EXPECT_EQ(message, "");
    EXPECT_EQ(parse_manifest(dir.read(kManifestName), kManifestName).cases.size(), 5u);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(dir.read(answer_file_name(i)), recounted_answer(dir, i));
  }
}

}  // namespace
}  // namespace cubecases
