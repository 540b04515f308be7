// A fresh temporary directory for one test, removed afterwards.
//
// Names are UTF-8, as everywhere in cubecases; the directory lies in the
// system's temporary directory (TMPDIR on POSIX, TMP or TEMP on Windows).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

namespace cubecases::testing {

class scratch_dir {
 public:
  scratch_dir() {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path();
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::mt19937 engine(
        device() ^
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // create_directory fails on an existing name, so the directory is ours
    // alone, as with mkdtemp; draw another name on a collision.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "cubecases-test-";
      for (int letter = 0; letter < 6; ++letter) name += kLetters[engine() % (sizeof kLetters - 1)];
      const fs::path candidate = base / name;
      std::error_code error;
      if (fs::create_directory(candidate, error)) {
        fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
        path_ = candidate.u8string();
        return;
      }
      if (error) throw std::runtime_error("cannot create a scratch directory: " + error.message());
    }
    throw std::runtime_error("cannot create a scratch directory: every name drawn was taken");
  }
  ~scratch_dir() {
    std::error_code ignored;
    std::filesystem::permissions(native(path_), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(native(path_), ignored);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& contents) const {
    std::ofstream(native(file(name)), std::ios::binary) << contents;
  }
  std::string read(const std::string& name) const {
    std::ifstream stream(native(file(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(native(file(name))); }

  // A UTF-8 name as a path of the system (wide characters on Windows).
  static std::filesystem::path native(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
  }

 private:
  std::string path_;
};

// The names of case i in the default layout, spelled out here apart from
// the code that names the files: ".<i>.in" and ".<i>.out".
inline std::string input_file_name(int case_number) {
  return "." + std::to_string(case_number) + ".in";
}
inline std::string answer_file_name(int case_number) {
  return "." + std::to_string(case_number) + ".out";
}

// The names in a scratch directory.
inline std::set<std::string> entries(const scratch_dir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_dir::native(dir.path()))) {
    names.insert(entry.path().filename().u8string());
  }
  return names;
}

// Makes `directory` the current directory for as long as it lives.
class inside {
 public:
  explicit inside(const std::string& directory) : back_(std::filesystem::current_path()) {
    std::filesystem::current_path(scratch_dir::native(directory));
  }
  ~inside() { std::filesystem::current_path(back_); }
  inside(const inside&) = delete;
  inside& operator=(const inside&) = delete;

 private:
  std::filesystem::path back_;
};

// A stream that reads `text` from a file of its own.  std::tmpfile will
// not do: on Windows it creates its file in the root of the drive, and it
// fails when several test processes race for the same name.
class text_stream {
 public:
  explicit text_stream(const std::string& text) {
    dir_.write("text", text);
    stream_ = std::fopen(dir_.file("text").c_str(), "rb");
    if (stream_ == nullptr) throw std::runtime_error("cannot open " + dir_.file("text"));
  }
  ~text_stream() { std::fclose(stream_); }
  text_stream(const text_stream&) = delete;
  text_stream& operator=(const text_stream&) = delete;

  std::FILE* get() const { return stream_; }

 private:
  scratch_dir dir_;
  std::FILE* stream_ = nullptr;
};

}  // namespace cubecases::testing
