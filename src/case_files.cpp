#include "case_files.h"

#include <algorithm>
#include <utility>

namespace cubecases {
namespace {

const std::string kCurrentDirectory = ".";

// The directory a case file lies in: the part of its name before the last
// '/', or the current directory.
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? kCurrentDirectory : name.substr(0, slash);
}

std::string describe_directory(const std::string& directory) {
  return directory == kCurrentDirectory ? "the current directory" : "the directory " + directory;
}

std::vector<std::string> directories_of(const case_naming& naming) {
  std::vector<std::string> directories = {kCurrentDirectory};
  for (const std::string& directory : naming.directories()) directories.push_back(directory);
  return directories;
}

// Throws "cannot <what> <name>: <why>" for a failed step.
void check(const os_result& result, const char* what, const std::string& name) {
  if (!result.ok()) {
    throw failure(std::string("cannot ") + what + " " + name + ": " + result.reason());
  }
}

// Removes a file on a path that is already failing or being abandoned:
// the failure that led here is the one to report.
void remove_quietly(file_system& files, const std::string& name) {
  bool removed = false;
  (void)files.remove(name, removed);
}

}  // namespace

std::string answer_file_text(int answer) { return std::to_string(answer) + "\n"; }

void write_file_staged(file_system& files, const std::string& name, std::string_view text) {
  std::string temporary;
  os_file file = 0;
  check(files.create_temporary(name, temporary, file), "create", name);
  os_result written = text.empty() ? os_result() : files.write(file, text);
  if (written.ok()) written = files.flush_file(file);
  const os_result closed = files.close(file);  // reports late write errors
  if (written.ok()) written = closed;
  if (written.ok()) written = files.replace(temporary, name);
  if (!written.ok()) {
    remove_quietly(files, temporary);
    check(written, "write", name);
  }
  check(files.flush_directory(directory_of(name)), "flush", describe_directory(directory_of(name)));
}

case_publisher::case_publisher(file_system& files, const case_naming& naming, batch_limits limits,
                               std::optional<manifest> manifest_header)
    : files_(files),
      naming_(naming),
      limits_(limits),
      flush_all_(files.can_flush_all_files()),
      split_(directory_of(naming.names_of(1).input) != directory_of(naming.names_of(1).answer)),
      directories_(directories_of(naming)),
      manifest_(std::move(manifest_header)) {
  if (manifest_) manifest_->cases.clear();  // listed_ holds them
  timer_ = std::thread([this] { close_batches_on_time(); });
}

case_publisher::~case_publisher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    discard_locked();
  }
  wake_.notify_all();
  timer_.join();
}

void case_publisher::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& directory : naming_.directories()) {
    check(files_.make_directories(directory), "create the directory", directory);
  }
  bool changed = !naming_.directories().empty();
  if (manifest_) {
    // The set this run overwrites is described by no manifest from here on.
    std::string temporary = write_temporary(kManifestName, manifest_text(*manifest_, listed_));
    try {
      if (flush_all_) check(files_.flush_all_files(), "flush", kManifestName);
      place_manifest(temporary);
    } catch (const failure&) {
      remove_quietly(files_, temporary);
      throw;
    }
    changed = true;
  } else {
    bool removed = false;
    check(files_.remove(kManifestName, removed), "remove", kManifestName);
    changed = changed || removed;
  }
  if (changed) {
    check(files_.flush_directory(kCurrentDirectory), "flush", describe_directory(kCurrentDirectory));
  }
}

void case_publisher::stage(int case_number, int n, int m, std::string_view input_text,
                           int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  throw_if_failed_locked();
  staged_case staged;
  staged.entry = {case_number, n, m, naming_.names_of(case_number), answer};
  try {
    staged.input_temporary = write_temporary(staged.entry.files.input, input_text);
    staged.answer_temporary = write_temporary(staged.entry.files.answer, answer_file_text(answer));
  } catch (const failure&) {
    if (!staged.input_temporary.empty()) remove_quietly(files_, staged.input_temporary);
    // The complete cases before this one stay; this case's failure is the
    // one to report, whatever becomes of theirs.
    try {
      publish_locked();
    } catch (const failure&) {
    }
    throw;
  }
  if (batch_.empty()) {
    deadline_ = std::chrono::steady_clock::now() + limits_.max_wait;
    wake_.notify_all();
  }
  batch_.push_back(std::move(staged));
  if (static_cast<int>(batch_.size()) >= batch_size_locked()) publish_locked();
}

void case_publisher::publish() {
  std::lock_guard<std::mutex> lock(mutex_);
  throw_if_failed_locked();
  publish_locked();
}

void case_publisher::abandon() {
  // Never unlocked: no step of a batch may follow, on any thread.
  mutex_.lock();
  discard_locked();
}

void case_publisher::discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  discard_locked();
}

std::string case_publisher::write_temporary(const std::string& final_name, std::string_view text) {
  return write_temporary(final_name, {text});
}

std::string case_publisher::write_temporary(const std::string& final_name,
                                            std::initializer_list<std::string_view> pieces) {
  std::string temporary;
  os_file file = 0;
  check(files_.create_temporary(final_name, temporary, file), "create", final_name);
  os_result written;
  for (std::string_view piece : pieces) {
    if (written.ok() && !piece.empty()) written = files_.write(file, piece);
  }
  // Without a flush of the whole file system, each file reaches the disk
  // on its own before it is closed.
  if (written.ok() && !flush_all_) written = files_.flush_file(file);
  const os_result closed = files_.close(file);  // reports late write errors
  if (written.ok()) written = closed;
  if (!written.ok()) {
    remove_quietly(files_, temporary);
    check(written, "write", final_name);
  }
  return temporary;
}

std::string case_publisher::write_manifest_temporary(const std::vector<staged_case>& batch,
                                                     std::string& added) {
  added.clear();
  for (const staged_case& staged : batch) {
    if (!added.empty() || !listed_.empty()) added += ",\n";
    added += manifest_case_text(staged.entry);
  }
  // In pieces: the list of earlier cases is not copied.
  const manifest_frame frame = manifest_frame_of(*manifest_, !listed_.empty() || !added.empty());
  return write_temporary(kManifestName, {frame.head, listed_, added, frame.tail});
}

void case_publisher::place_manifest(const std::string& temporary) {
  check(files_.replace(temporary, kManifestName), "create", kManifestName);
}

void case_publisher::flush_directories(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    check(files_.flush_directory(directory), "flush", describe_directory(directory));
  }
}

int case_publisher::batch_size_locked() const {
  return manifest_ ? std::max(limits_.max_cases, published_) : limits_.max_cases;
}

void case_publisher::publish_locked() {
  if (batch_.empty()) return;
  std::vector<staged_case> batch = std::move(batch_);
  batch_.clear();
  const std::string input_directory = directory_of(batch.front().entry.files.input);
  const std::string answer_directory = directory_of(batch.front().entry.files.answer);
  std::vector<std::string> placed;  // the final names renamed into place so far
  std::string manifest_temporary;
  std::string added;  // the batch's cases as the manifest lists them
  bool manifest_placed = false;
  try {
    if (manifest_) manifest_temporary = write_manifest_temporary(batch, added);
    if (flush_all_) {
      std::string files = batch.front().entry.files.input + " to " + batch.back().entry.files.answer;
      if (manifest_) files += std::string(" and ") + kManifestName;
      check(files_.flush_all_files(), "flush", files);
    }
    bool removed_any = false;
    for (const staged_case& staged : batch) {
      bool removed = false;
      const std::string& answer_name = staged.entry.files.answer;
      check(files_.remove(answer_name, removed), "remove", answer_name);
      removed_any = removed_any || removed;
    }
    if (removed_any) flush_directories({answer_directory});
    auto place = [&](std::string& temporary, const std::string& final_name) {
      check(files_.replace(temporary, final_name), "create", final_name);
      temporary.clear();
      placed.push_back(final_name);
    };
    if (split_) {
      // Renames in different directories reach the disk in no set order:
      // every input is durable before the first answer appears, and every
      // answer before the manifest lists it.
      for (staged_case& staged : batch) place(staged.input_temporary, staged.entry.files.input);
      flush_directories({input_directory});
      for (staged_case& staged : batch) place(staged.answer_temporary, staged.entry.files.answer);
      flush_directories({answer_directory});
    } else {
      for (staged_case& staged : batch) {
        place(staged.input_temporary, staged.entry.files.input);
        place(staged.answer_temporary, staged.entry.files.answer);
      }
    }
    if (manifest_) {
      place_manifest(manifest_temporary);
      manifest_temporary.clear();
      manifest_placed = true;
    }
    if (!split_ || manifest_) flush_directories({kCurrentDirectory});
  } catch (const failure&) {
    // The manifest goes back to the earlier batches before their cases go,
    // so that it never lists a case that is not there.
    if (manifest_placed) restore_manifest_quietly();
    for (auto name = placed.rbegin(); name != placed.rend(); ++name) remove_quietly(files_, *name);
    for (const staged_case& staged : batch) {
      if (!staged.input_temporary.empty()) remove_quietly(files_, staged.input_temporary);
      if (!staged.answer_temporary.empty()) remove_quietly(files_, staged.answer_temporary);
    }
    if (!manifest_temporary.empty()) remove_quietly(files_, manifest_temporary);
    if (!placed.empty() || manifest_placed) {
      for (const std::string& directory : directories_) (void)files_.flush_directory(directory);
    }
    throw;
  }
  published_ += static_cast<int>(batch.size());
  listed_ += added;
}

void case_publisher::restore_manifest_quietly() {
  std::string temporary;
  try {
    temporary = write_temporary(kManifestName, manifest_text(*manifest_, listed_));
    if (flush_all_) check(files_.flush_all_files(), "flush", kManifestName);
    place_manifest(temporary);
  } catch (const failure&) {
    // A missing manifest is better than one that lists cases not there.
    if (!temporary.empty()) remove_quietly(files_, temporary);
    remove_quietly(files_, kManifestName);
  }
}

void case_publisher::discard_locked() {
  for (const staged_case& staged : batch_) {
    remove_quietly(files_, staged.input_temporary);
    remove_quietly(files_, staged.answer_temporary);
  }
  batch_.clear();
}

void case_publisher::throw_if_failed_locked() {
  if (failed_) throw *failed_;
}

void case_publisher::close_batches_on_time() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (batch_.empty() || failed_) {
      wake_.wait(lock);
      continue;
    }
    wake_.wait_until(lock, deadline_);
    if (stopping_ || batch_.empty() || failed_ || std::chrono::steady_clock::now() < deadline_) {
      continue;
    }
    try {
      publish_locked();
    } catch (const failure& error) {
      failed_ = error;
    }
  }
}

}  // namespace cubecases
