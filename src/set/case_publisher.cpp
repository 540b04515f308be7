#include "case_publisher.h"

#include <algorithm>
#include <functional>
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

// The part of a name after its directory.
std::string_view base_name_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// The directories that hold the inputs (or the answers) of a batch, each
// once, in the order of the cases: one, but for a problem's batch that
// spans its folders.
template <typename Batch>
std::vector<std::string> directories_of_batch(const Batch& batch, bool inputs) {
  std::vector<std::string> directories;
  for (const auto& staged : batch) {
    std::string directory = directory_of(inputs ? staged.entry.files.input : staged.entry.files.answer);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
  }
  return directories;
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
  if (manifest_) {
    manifest_->cases.clear();  // listed_ holds them
    frame_ = manifest_frame_of(*manifest_, true);
  }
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
  bool changed = false;
  for (const std::string& directory : naming_.directories()) {
    if (files_.kind_of(directory) == file_kind::directory) continue;
    check(files_.make_directories(directory), "create the directory", directory);
    changed = true;
  }
  std::vector<std::string> names;
  check(files_.list_directory(kCurrentDirectory, names), "list", describe_directory(kCurrentDirectory));
  old_manifest_ = std::find(names.begin(), names.end(), kManifestName) != names.end();
  std::vector<std::string> answer_directories = naming_.case_directories();
  if (answer_directories.empty()) answer_directories.push_back(directory_of(naming_.names_of(1).answer));
  for (const std::string& answer_directory : answer_directories) {
    if (answer_directory == kCurrentDirectory) continue;
    std::vector<std::string> inside;
    check(files_.list_directory(answer_directory, inside), "list",
          describe_directory(answer_directory));
    names.insert(names.end(), inside.begin(), inside.end());
  }
  old_answer_hashes_.reserve(names.size());
  for (const std::string& name : names) old_answer_hashes_.push_back(name_hash(name));
  std::sort(old_answer_hashes_.begin(), old_answer_hashes_.end());
  listed_directory_ = true;

  if (manifest_ && old_manifest_) {
    // The set this run overwrites is described by no manifest from here on.
    const std::string text = manifest_text(*manifest_, listed_);
    std::string temporary = write_temporary(kManifestName, text);
    manifest_bytes_written_ += text.size();
    try {
      if (flush_all_) check(files_.flush_all_files(), "flush", kManifestName);
      place_manifest(temporary);
    } catch (const failure&) {
      remove_quietly(files_, temporary);
      throw;
    }
    changed = true;
  } else if (!manifest_ && old_manifest_) {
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
  staged.entry = {case_number, n, m, naming_.names_of(case_number), answer,
                  manifest_ ? group_of(*manifest_, case_number) : std::string()};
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
  const auto now = std::chrono::steady_clock::now();
  if (batch_.empty()) {
    deadline_ = now + limits_.max_wait;
    wake_.notify_all();
  }
  if (manifest_) {
    if (!batch_listed_.empty() || !listed_.empty()) batch_listed_ += ",\n";
    batch_listed_ += manifest_case_text(staged.entry);
  }
  batch_.push_back(std::move(staged));
  if (is_due_locked(now)) publish_locked();
}

void case_publisher::publish_if_due(std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  throw_if_failed_locked();
  if (is_due_locked(now)) publish_locked();
}

void case_publisher::publish() {
  std::lock_guard<std::mutex> lock(mutex_);
  throw_if_failed_locked();
  publish_locked();
}

void case_publisher::abandon() {
  // Never unlocked: no step of a batch may follow, on any thread.
  mutex_.lock();
  if (!failed_) {
    try {
      publish_locked();
    } catch (...) {
      // Undone whole; the run ends by the signal all the same.
    }
  }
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

std::string case_publisher::write_manifest_temporary(const std::string& added) {
  const bool lists_cases = !listed_.empty() || !added.empty();
  const manifest_frame empty_frame =
      lists_cases ? manifest_frame{} : manifest_frame_of(*manifest_, false);
  const manifest_frame& frame = lists_cases ? frame_ : empty_frame;
  // In pieces: the list of earlier cases is not copied.
  std::string temporary = write_temporary(kManifestName, {frame.head, listed_, added, frame.tail});
  manifest_bytes_written_ += frame.head.size() + listed_.size() + added.size() + frame.tail.size();
  return temporary;
}

void case_publisher::place_manifest(const std::string& temporary) {
  check(files_.replace(temporary, kManifestName), "create", kManifestName);
}

void case_publisher::flush_directories(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    check(files_.flush_directory(directory), "flush", describe_directory(directory));
  }
}

bool case_publisher::batch_may_close_locked() const {
  if (!manifest_) return static_cast<int>(batch_.size()) >= published_;
  const std::size_t next =
      frame_.head.size() + listed_.size() + batch_listed_.size() + frame_.tail.size();
  return manifest_bytes_written_ <= next;
}

bool case_publisher::is_due_locked(std::chrono::steady_clock::time_point now) const {
  if (batch_.empty()) return false;
  const bool full = static_cast<int>(batch_.size()) >= limits_.max_cases;
  return (full || now >= deadline_) && batch_may_close_locked();
}

bool case_publisher::is_old_answer(const std::string& name) const {
  // Before start() has listed the directory, any answer may be there.
  if (!listed_directory_) return true;
  return std::binary_search(old_answer_hashes_.begin(), old_answer_hashes_.end(),
                            name_hash(base_name_of(name)));
}

void case_publisher::publish_locked() {
  if (batch_.empty()) return;
  std::vector<staged_case> batch = std::move(batch_);
  batch_.clear();
  const std::string added = std::move(batch_listed_);
  batch_listed_.clear();
  const std::vector<std::string> input_directories = directories_of_batch(batch, true);
  const std::vector<std::string> answer_directories = directories_of_batch(batch, false);
  std::vector<std::string> placed;  // the final names renamed into place so far
  std::string manifest_temporary;
  bool manifest_placed = false;
  try {
    if (manifest_) manifest_temporary = write_manifest_temporary(added);
    if (flush_all_) {
      std::string files = batch.front().entry.files.input + " to " + batch.back().entry.files.answer;
      if (manifest_) files += std::string(" and ") + kManifestName;
      check(files_.flush_all_files(), "flush", files);
    }
    bool removed_any = false;
    for (const staged_case& staged : batch) {
      bool removed = false;
      const std::string& answer_name = staged.entry.files.answer;
      if (!is_old_answer(answer_name)) continue;
      check(files_.remove(answer_name, removed), "remove", answer_name);
      removed_any = removed_any || removed;
    }
    if (removed_any) flush_directories(answer_directories);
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
      flush_directories(input_directories);
      for (staged_case& staged : batch) place(staged.answer_temporary, staged.entry.files.answer);
      flush_directories(answer_directories);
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
    if (!split_) {
      // The folders the files went to, and the manifest's.
      std::vector<std::string> flushed = input_directories;
      if (manifest_ && std::find(flushed.begin(), flushed.end(), kCurrentDirectory) == flushed.end()) {
        flushed.push_back(kCurrentDirectory);
      }
      flush_directories(flushed);
    } else if (manifest_) {
      flush_directories({kCurrentDirectory});
    }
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
  listed_ += added;
  published_ += static_cast<int>(batch.size());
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
  batch_listed_.clear();
}

void case_publisher::throw_if_failed_locked() {
  if (failed_) throw *failed_;
}

void case_publisher::close_batches_on_time() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    // A batch held back for the manifest's sake waits for stage(), which
    // publishes it once it is large enough.
    if (batch_.empty() || failed_ || (now >= deadline_ && !is_due_locked(now))) {
      wake_.wait(lock);
      continue;
    }
    if (now < deadline_) {
      wake_.wait_until(lock, deadline_);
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
