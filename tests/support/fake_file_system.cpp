/*
 * Records the steps a run takes on files and can make one of them fail, while passing the work to
 * the real file system or, for reads, serving contents held in memory. Writing calls and the
 * directory lock first log a step under the mutex; if its number is the chosen one they return the
 * injected fault, and otherwise they go on. Opening for reading, reading and listing are not
 * steps, so they shift no step number. Tests read the counters and the step list afterwards.
 */
#include "fake_file_system.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

namespace cubecases::testing {
namespace {

file_system& real() { return system_file_system(); }

os_result injected() { return os_result::failed(kInjectedFault); }
os_result not_in_memory() { return os_result::failed("not available in memory"); }

using held = std::lock_guard<std::mutex>;

}  // namespace

// The caller must hold mutex_. The step is logged before the test, so the failing step is in the
// list too, and numbers start at 1: with fail_at 3 the third call returns true, and with fail_at 0
// none does.
bool fake_file_system::fails(const char* kind, const std::string& file) {
  steps_.push_back({kind, file});
  return static_cast<int>(steps_.size()) == how_.fail_at;
}

// The caller must hold mutex_. Assigning, rather than inserting, lets a file number that the
// system hands out again take its new name.
void fake_file_system::opened(os_file file, const std::string& final_name) {
  open_[file] = final_name;
  most_open_ = std::max(most_open_, open_.size());
}

// Gives an empty name for a file opened for reading, or for one that is not open. The caller must
// hold mutex_.
std::string fake_file_system::final_name_of(os_file file) const {
  const auto found = open_.find(file);
  return found == open_.end() ? "" : found->second;
}

int fake_file_system::flushes() const {
  const held lock(mutex_);
  return flushes_;
}

std::size_t fake_file_system::bytes_read() const {
  const held lock(mutex_);
  return bytes_read_;
}

std::size_t fake_file_system::open_files() const {
  const held lock(mutex_);
  return open_.size();
}

std::size_t fake_file_system::most_open_files() const {
  const held lock(mutex_);
  return most_open_;
}

std::size_t fake_file_system::bytes_written_for(const std::string& final_name) const {
  const held lock(mutex_);
  const auto found = bytes_.find(final_name);
  return found == bytes_.end() ? 0 : found->second;
}

// ---- Writing ----------------------------------------------------------------

os_result fake_file_system::create_temporary(const std::string& final_name,
                                             std::string& temporary_name, os_file& file) {
  {
    const held lock(mutex_);
    if (fails("create_temporary", final_name)) return injected();
  }
  if (!on_disk()) return not_in_memory();
  const os_result result = real().create_temporary(final_name, temporary_name, file);
  if (result.ok()) {
    const held lock(mutex_);
    opened(file, final_name);
    // Keeps just the first file created since the last flush_all_files, which is the name that
    // step is recorded under.
    if (unflushed_.empty()) unflushed_ = final_name;
  }
  return result;
}

// Strips a unique directory's name, which may differ from run to run, so that the steps of two
// runs can be compared. With "tmp" as such a directory, "tmp/12/a.in" and "tmp/a.in" both give
// "a.in", while "tmpx/a.in" stays whole because a '/' must follow the directory. The caller must
// hold mutex_.
std::string fake_file_system::as_recorded(const std::string& name) const {
  for (const std::string& directory : unique_directories_) {
    if (name.size() > directory.size() && name.compare(0, directory.size(), directory) == 0 &&
        name[directory.size()] == '/') {
      // And a numbered folder in it, where the publisher stages a case.
      const std::string within = name.substr(directory.size() + 1);
      const std::size_t digits = within.find_first_not_of("0123456789");
      // Only a first part made wholly of digits is dropped: "3a/b" stays as it is, and so does a
      // bare "12", where no other character is found.
      if (digits != 0 && digits != std::string::npos && within[digits] == '/') {
        return within.substr(digits + 1);
      }
      return within;
    }
  }
  return name;
}

os_result fake_file_system::create_file(const std::string& name, os_file& file) {
  std::string recorded;
  {
    const held lock(mutex_);
    recorded = as_recorded(name);
    if (fails("create_file", recorded)) return injected();
  }
  if (!on_disk()) return not_in_memory();
  const os_result result = real().create_file(name, file);
  if (result.ok()) {
    const held lock(mutex_);
    opened(file, recorded);
    if (unflushed_.empty()) unflushed_ = recorded;
  }
  return result;
}

os_result fake_file_system::create_unique_directory(const std::string& prefix, std::string& name) {
  // About no file of the set.
  {
    const held lock(mutex_);
    if (fails("create_unique_directory", "")) return injected();
  }
  if (!on_disk()) return not_in_memory();
  const os_result result = real().create_unique_directory(prefix, name);
  if (result.ok()) {
    const held lock(mutex_);
    // From here on as_recorded shortens the names of files in this directory.
    unique_directories_.push_back(name);
  }
  return result;
}

os_result fake_file_system::write(os_file file, std::string_view bytes) {
  {
    const held lock(mutex_);
    const std::string final_name = final_name_of(file);
    if (fails("write", final_name)) return injected();
    if (!on_disk()) return not_in_memory();
    // Counts the bytes asked for, before the real write and whatever it returns; a write failed by
    // injection adds nothing.
    bytes_[final_name] += bytes.size();
  }
  // Outside the lock, so that threads writing different files do not wait for each other.
  return real().write(file, bytes);
}

os_result fake_file_system::flush_file(os_file file) {
  {
    const held lock(mutex_);
    // Counted before the fault is decided, so a flush that is made to fail counts as well.
    ++flushes_;
    if (fails("flush_file", final_name_of(file))) return injected();
  }
  if (!on_disk()) return not_in_memory();
  return real().flush_file(file);
}

os_result fake_file_system::close(os_file file) {
  bool fail = false;
  {
    const held lock(mutex_);
    fail = fails("close", final_name_of(file));
    open_.erase(file);
    if (!on_disk()) reading_.erase(file);
  }
  // Closed either way, as close(2) does; after the record of it, so that
  // no file opened meanwhile under the same number loses its own.
  const os_result result = on_disk() ? real().close(file) : os_result{};
  // The injected fault is reported only after the real close, so a failed close leaves no file
  // open.
  return fail ? injected() : result;
}

os_result fake_file_system::flush_all_files() {
  {
    const held lock(mutex_);
    ++flushes_;
    // Copied before the clearing, as the step still needs the name. The clearing happens even when
    // this flush is made to fail.
    const std::string first = unflushed_;
    unflushed_.clear();
    if (fails("flush_all_files", first)) return injected();
  }
  if (!on_disk()) return not_in_memory();
  // Where the system cannot flush all files at once (Windows, the BSDs),
  // a pretended one stands in: the steps around it are what is tested.
  return real().can_flush_all_files() ? real().flush_all_files() : os_result{};
}

os_result fake_file_system::replace(const std::string& from, const std::string& to) {
  {
    const held lock(mutex_);
    if (fails("replace", as_recorded(to))) return injected();
  }
  if (!on_disk()) return not_in_memory();
  return real().replace(from, to);
}

os_result fake_file_system::remove(const std::string& name, bool& removed) {
  // Set first, so that the caller finds false, not an old value, after an injected failure.
  removed = false;
  {
    const held lock(mutex_);
    if (fails("remove", as_recorded(name))) return injected();
  }
  if (!on_disk()) return not_in_memory();
  return real().remove(name, removed);
}

os_result fake_file_system::flush_directory(const std::string& directory) {
  {
    const held lock(mutex_);
    ++flushes_;
    // Named as the failure's message names it.
    if (fails("flush_directory", directory == "." ? "the current directory" : directory)) {
      return injected();
    }
  }
  if (!on_disk()) return not_in_memory();
  return real().flush_directory(directory);
}

// Not a step: it is neither logged nor made to fail by number.
os_result fake_file_system::make_directories(const std::string& directory) {
  return on_disk() ? real().make_directories(directory) : not_in_memory();
}

os_result fake_file_system::remove_directory(const std::string& directory) {
  return on_disk() ? real().remove_directory(directory) : not_in_memory();
}

// ---- Reading ----------------------------------------------------------------

os_result fake_file_system::open_for_reading(const std::string& name, bool regular_only,
                                             os_file& file) {
  if (on_disk()) {
    const os_result result = real().open_for_reading(name, regular_only, file);
    if (result.ok()) {
      const held lock(mutex_);
      // Opened under an empty name, yet still counted among the open files.
      opened(file, "");
    }
    return result;
  }
  const held lock(mutex_);
  if (memory.count(name) == 0) return os_result::failed("No such file or directory");
  file = next_file_++;
  reading_[file] = {name, 0};
  opened(file, "");
  return {};
}

os_result fake_file_system::read(os_file file, char* buffer, std::size_t size, std::size_t& got) {
  // Caps each read at how_.chunk, on disk and in memory, so that callers meet short reads.
  size = std::min(size, how_.chunk);
  if (on_disk()) {
    const os_result result = real().read(file, buffer, size, got);
    if (result.ok()) {
      const held lock(mutex_);
      bytes_read_ += got;
    }
    return result;
  }
  const held lock(mutex_);
  // A reference, so that advancing offset is kept for the next read. at() throws for a file that
  // is not open.
  auto& [name, offset] = reading_.at(file);
  const contents& source = memory.at(name);
  got = 0;
  while (got < size) {
    if (offset < source.start.size()) {
      buffer[got++] = source.start[offset++];
    } else if (!source.endless.empty()) {
      // Repeats without end once start is used up: with start "ab" and endless "xyz", offsets 2, 3
      // and 4 give x, y and z, and offset 5 gives x again.
      buffer[got++] = source.endless[(offset++ - source.start.size()) % source.endless.size()];
    } else {
      break;
    }
  }
  // A got of 0 with success means the end of the contents, or a size of 0.
  bytes_read_ += got;
  return {};
}

file_kind fake_file_system::kind_of(const std::string& name) {
  if (on_disk()) return real().kind_of(name);
  if (memory.count(name) > 0) return file_kind::regular;
  for (const auto& entry : memory) {
    // A directory exists in memory only through the names under it: "input/a" makes "input" one,
    // but not "inp".
    if (entry.first.rfind(name + "/", 0) == 0) return file_kind::directory;
  }
  return file_kind::missing;
}

// In memory the current directory holds the names without a '/' and the
// directories before one; "input" holds the names after "input/".
os_result fake_file_system::list_directory(const std::string& directory,
                                           std::vector<std::string>& names) {
  if (on_disk()) return real().list_directory(directory, names);
  // A set, since several files can share a directory: "input/a" and "input/b" list "input" once
  // under ".". It also gives the names in sorted order.
  std::set<std::string> found;
  for (const auto& entry : memory) {
    const std::string& name = entry.first;
    const std::size_t slash = name.find('/');
    if (directory == ".") {
      found.insert(name.substr(0, slash));
    } else if (slash != std::string::npos && name.substr(0, slash) == directory) {
      found.insert(name.substr(slash + 1));
    }
  }
  names.assign(found.begin(), found.end());
  return {};
}

os_result fake_file_system::change_directory(const std::string& directory) {
  return on_disk() ? real().change_directory(directory) : not_in_memory();
}

os_result fake_file_system::current_directory(std::string& directory) {
  return on_disk() ? real().current_directory(directory) : not_in_memory();
}

// Takes no real lock, on disk or in memory, and ignores the mode: it is a step that can fail but
// is never busy.
os_result fake_file_system::lock_current_directory(lock_mode, bool& busy) {
  busy = false;
  const held lock(mutex_);
  if (fails("lock", "the current directory")) return injected();
  return {};
}

// ---- Sets in memory -----------------------------------------------------------

void add_case(fake_file_system& files, const std::string& input, const std::string& answer) {
  files.memory[input] = {"1 0\n4 2 6 1 3 5\n", ""};
  files.memory[answer] = {"6\n", ""};
}

// Both patterns are printf formats that take one int. Numbers 1 to 3 with offset 1 fill in 0, 1
// and 2. A name over 63 characters would be cut short.
void add_cases(fake_file_system& files, int first, int last, const char* input, const char* answer,
               int offset) {
  for (int number = first; number <= last; ++number) {
    char in[64];
    char ans[64];
    std::snprintf(in, sizeof in, input, number - offset);
    std::snprintf(ans, sizeof ans, answer, number - offset);
    add_case(files, in, ans);
  }
}

}  // namespace cubecases::testing
