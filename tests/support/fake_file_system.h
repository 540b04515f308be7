// A file system for tests: files held in memory, or every step forwarded
// to the real file system; either way reads hand out at most `chunk`
// bytes, every writing step is recorded, and the step numbered `fail_at`
// fails with kInjectedFault instead of being done.
//
// In memory the files are read only: a file may go on for ever like
// /dev/zero, repeating `endless` after its start; the writing steps fail
// as "not available in memory".  The directory lock is never taken, only
// counted as a step: a process cannot take a directory's lock twice, and
// the tests run many runs in one process.
//
// Its steps may come from several threads at once (the case publisher's
// own and the one generating cases): what it records is held under one
// lock, and a step is recorded in the order its thread took the lock.
// What it forwards to the real file system is done outside the lock.
// The accessors are read once the threads that took steps are joined.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace cubecases::testing {

inline constexpr const char* kInjectedFault = "injected fault";

struct fake_options {
  enum class backing { memory, disk };
  backing files = backing::memory;
  int fail_at = 0;              // the step that fails, counting from 1; 0 for none
  bool flush_all = true;        // what can_flush_all_files says
  std::size_t chunk = 1 << 20;  // the most bytes one read hands out

  static fake_options in_memory(std::size_t chunk = std::size_t{1} << 20) {
    fake_options how;
    how.chunk = chunk;
    return how;
  }
  static fake_options on_disk(bool flush_all) {
    fake_options how;
    how.files = backing::disk;
    how.flush_all = flush_all;
    return how;
  }
};

// One writing step: create_temporary, create_file, create_unique_directory,
// write, flush_file, close, flush_all_files, replace, remove,
// flush_directory or lock.
struct fake_step {
  std::string kind;
  // The final name of the file the step is about: the case file a
  // temporary becomes, "the current directory", the first file created
  // since the last flush_all_files; "" for the close of a file read.
  std::string file;
};

class fake_file_system final : public file_system {
 public:
  explicit fake_file_system(const fake_options& how = {}) : how_(how) {}

  // The files in memory, by name ("input/input0.txt" lies in "input").
  struct contents {
    std::string start;
    std::string endless;  // repeated for ever after `start` when not empty
  };
  std::map<std::string, contents> memory;

  const fake_options& options() const { return how_; }
  // Read once the threads that took steps are joined.
  const std::vector<fake_step>& steps() const { return steps_; }
  int flushes() const;
  std::size_t bytes_read() const;
  // The files open now, for reading or writing.
  std::size_t open_files() const;
  // The most files that were open at once.
  std::size_t most_open_files() const;
  // The bytes written to files that become `final_name`.
  std::size_t bytes_written_for(const std::string& final_name) const;

  os_result create_temporary(const std::string& final_name, std::string& temporary_name,
                             os_file& file) override;
  // A file made in a directory of create_unique_directory's is recorded
  // by its name within that directory, and within a numbered folder there:
  // a staged case file goes by the name it is staged for, whatever the
  // directory's random name.
  os_result create_file(const std::string& name, os_file& file) override;
  // Recorded as "create_unique_directory" of no file.
  os_result create_unique_directory(const std::string& prefix, std::string& name) override;
  os_result write(os_file file, std::string_view bytes) override;
  os_result flush_file(os_file file) override;
  os_result close(os_file file) override;
  bool can_flush_all_files() override { return how_.flush_all; }
  os_result flush_all_files() override;
  os_result replace(const std::string& from, const std::string& to) override;
  os_result remove(const std::string& name, bool& removed) override;
  os_result flush_directory(const std::string& directory) override;
  os_result make_directories(const std::string& directory) override;
  os_result remove_directory(const std::string& directory) override;
  os_result open_for_reading(const std::string& name, bool regular_only, os_file& file) override;
  os_result read(os_file file, char* buffer, std::size_t size, std::size_t& got) override;
  file_kind kind_of(const std::string& name) override;
  os_result list_directory(const std::string& directory, std::vector<std::string>& names) override;
  os_result change_directory(const std::string& directory) override;
  os_result current_directory(std::string& directory) override;
  os_result lock_current_directory(lock_mode mode, bool& busy) override;

 private:
  bool on_disk() const { return how_.files == fake_options::backing::disk; }
  // What follows is called with `mutex_` held.
  // Records a step; true when it is the one to fail.
  bool fails(const char* kind, const std::string& file);
  void opened(os_file file, const std::string& final_name);
  std::string final_name_of(os_file file) const;
  // `name` with the directory of create_unique_directory's it lies in left out.
  std::string as_recorded(const std::string& name) const;

  fake_options how_;
  // Held over every member below.
  mutable std::mutex mutex_;
  std::vector<fake_step> steps_;
  int flushes_ = 0;
  std::size_t bytes_read_ = 0;
  std::map<os_file, std::string> open_;  // the final name of a temporary, else ""
  std::size_t most_open_ = 0;
  std::map<os_file, std::pair<std::string, std::size_t>> reading_;  // in memory: name, offset
  os_file next_file_ = 1;
  std::string unflushed_;  // the first file created since the last flush_all_files
  std::map<std::string, std::size_t> bytes_;
  std::vector<std::string> unique_directories_;  // made by create_unique_directory
};

// Puts in memory a case of one cube and no least number of flips (answer
// 6) under the names `input` and `answer`.
void add_case(fake_file_system& files, const std::string& input, const std::string& answer);

// The cases first to last, their names printed by the patterns `input` and
// `answer` from the number in the name (`offset` below the case number).
void add_cases(fake_file_system& files, int first, int last, const char* input, const char* answer,
               int offset = 0);

}  // namespace cubecases::testing
