// The Win32 side of the operating-system interface, on what Windows does
// differently: wide-character names, share modes, and the system's reasons.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_system.h"
#include "process.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::scratch_dir;

file_system& files() { return system_file_system(); }

// Writes `contents` under a temporary name beside `final_name` and moves it
// into place, as a case file is published.
void publish(const std::string& final_name, const std::string& contents) {
  std::string temporary;
  os_file file = 0;
  ASSERT_TRUE(files().create_temporary(final_name, temporary, file).ok());
  EXPECT_EQ(temporary.rfind(final_name + ".tmp.", 0), 0u) << temporary;
  EXPECT_EQ(temporary.size(), final_name.size() + 11) << temporary;
  ASSERT_TRUE(files().write(file, contents).ok());
  ASSERT_TRUE(files().flush_file(file).ok());
  ASSERT_TRUE(files().close(file).ok());
  ASSERT_TRUE(files().replace(temporary, final_name).ok());
}

std::string read_all(const std::string& name) {
  os_file file = 0;
  const os_result opened = files().open_for_reading(name, true, file);
  if (!opened.ok()) return "cannot open: " + opened.reason();
  std::string contents;
  char buffer[7];  // small, to read in several steps
  for (std::size_t got = 1; got > 0;) {
    if (!files().read(file, buffer, sizeof buffer, got).ok()) break;
    contents.append(buffer, got);
  }
  EXPECT_TRUE(files().close(file).ok());
  return contents;
}

TEST(WindowsFileSystem, PublishesOverAnOldFileUnderAUtf8Name) {
  scratch_dir dir;
  // "cubes, ü and €", in UTF-8.
  const std::string name = dir.file("cubes \xc3\xbc \xe2\x82\xac.in");
  publish(name, "old\n");
  publish(name, "new\nbytes\r\nas given\n");
  EXPECT_EQ(read_all(name), "new\nbytes\r\nas given\n");
  EXPECT_EQ(files().kind_of(name), file_kind::regular);
  EXPECT_EQ(files().kind_of(dir.path()), file_kind::directory);
  EXPECT_EQ(files().kind_of(dir.file("none")), file_kind::missing);
  std::vector<std::string> names;
  ASSERT_TRUE(files().list_directory(dir.path(), names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"cubes \xc3\xbc \xe2\x82\xac.in"});
}

TEST(WindowsFileSystem, ReportsReasonsAsOtherPlatformsWord) {
  scratch_dir dir;
  std::filesystem::create_directory(scratch_dir::native(dir.file("in the way")));
  dir.write("file", "x");
  bool removed = true;
  EXPECT_TRUE(files().remove(dir.file("none"), removed).ok());
  EXPECT_FALSE(removed);
  EXPECT_EQ(files().remove(dir.file("in the way"), removed).reason(), "Is a directory");
  EXPECT_EQ(files().replace(dir.file("file"), dir.file("in the way")).reason(), "Is a directory");
  os_file file = 0;
  EXPECT_EQ(files().open_for_reading(dir.file("none"), false, file).reason(),
            "No such file or directory");
  EXPECT_EQ(files().open_for_reading(dir.file("in the way"), true, file).reason(),
            "is a directory, not a regular file");
  EXPECT_EQ(files().open_for_reading("NUL", true, file).reason(),
            "is a device, not a regular file");
  // Any other reason is the system's own, on one line and without the full stop.
  const std::string reason = files().open_for_reading(dir.file("a\x01"), false, file).reason();
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
  EXPECT_NE(reason.back(), '.') << reason;
  EXPECT_EQ(files().change_directory(std::string("\xff")).reason(), "the name is not valid UTF-8");
  EXPECT_TRUE(files().remove(dir.file("file"), removed).ok());
  EXPECT_TRUE(removed);
}

TEST(WindowsFileSystem, MakesNestedDirectories) {
  scratch_dir dir;
  const std::string nested = dir.file("a/b\\c");
  ASSERT_TRUE(files().make_directories(nested).ok());
  EXPECT_EQ(files().kind_of(nested), file_kind::directory);
  EXPECT_TRUE(files().make_directories(nested + "/").ok());  // already there
  dir.write("a/file", "x");
  EXPECT_EQ(files().make_directories(dir.file("a/file/d")).reason(), "Not a directory");
}

// Runs `body` with `directory` as the current directory.
template <class Body>
void inside(const std::string& directory, Body body) {
  const std::string before = std::filesystem::current_path().u8string();
  ASSERT_TRUE(files().change_directory(directory).ok());
  body();
  ASSERT_TRUE(files().change_directory(before).ok());
}

// The locks stay until the process ends, so each case takes a directory of
// its own; share modes make two handles of one process conflict as those
// of two processes do.
TEST(WindowsFileSystem, LocksADirectorySharedOrExclusivelyAndLeavesNoFile) {
  struct row {
    lock_mode first;
    lock_mode second;
    bool second_busy;
  };
  const row rows[] = {
      {lock_mode::shared, lock_mode::shared, false},
      {lock_mode::shared, lock_mode::exclusive, true},
      {lock_mode::exclusive, lock_mode::shared, true},
      {lock_mode::exclusive, lock_mode::exclusive, true},
  };
  for (const row& r : rows) {
    scratch_dir dir;
    inside(dir.path(), [&] {
      bool busy = true;
      EXPECT_TRUE(files().lock_current_directory(r.first, busy).ok());
      EXPECT_FALSE(busy);
      const os_result second = files().lock_current_directory(r.second, busy);
      EXPECT_EQ(second.ok(), !r.second_busy);
      EXPECT_EQ(busy, r.second_busy);
      if (r.second_busy) {
        EXPECT_EQ(second.reason(), "locked by another process");
      }
      // A locked directory still takes new files, as a run needs.
      publish("case", "x");
      bool removed = false;
      EXPECT_TRUE(files().remove("case", removed).ok());
    });
    std::vector<std::string> names;
    ASSERT_TRUE(files().list_directory(dir.path(), names).ok());
    EXPECT_TRUE(names.empty());
  }
}

TEST(WindowsProcess, CountsAtLeastOneProcessor) { EXPECT_GE(available_processors(), 1); }

}  // namespace
}  // namespace cubecases
