// The zip archive of a package, read back by minizip's own reader (unzip),
// and a package's members as the archive takes them.

#include "zip_archive.h"

#include <gtest/gtest.h>
#include <unzip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "failure.h"
#include "package_zip.h"
#include "scratch_dir.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::inside;
using testing::scratch_dir;

// A member as the reader finds it: its name, bytes, mode and date.
struct read_member {
  std::string name;
  std::string bytes;
  unsigned long mode = 0;  // the Unix mode, the external attributes' high half
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
  unsigned long method = 0;
};

// The bytes go through a real file in `dir`, since unzOpen takes a path. When the archive can't be
// opened this records a failure and returns an empty list, so a caller must check the size before
// it indexes the result.
std::vector<read_member> read_archive(const scratch_dir& dir, const std::string& archive) {
  dir.write("archive.zip", archive);
  unzFile file = unzOpen(scratch_dir::native(dir.file("archive.zip")).string().c_str());
  EXPECT_NE(file, nullptr);
  std::vector<read_member> members;
  if (!file) return members;
  // The loop ends at the end of the list and on an error alike. A broken directory therefore shows
  // as too few members, which the caller's size check catches.
  for (int at = unzGoToFirstFile(file); at == UNZ_OK; at = unzGoToNextFile(file)) {
    unz_file_info info{};
    // The zeroed buffer ends the name as a string as long as the name is shorter than 512 bytes.
    char name[512] = {};
    EXPECT_EQ(unzGetCurrentFileInfo(file, &info, name, sizeof name, nullptr, 0, nullptr, 0),
              UNZ_OK);
    read_member member;
    member.name = name;
    member.mode = info.external_fa >> 16;
    member.year = info.tmu_date.tm_year;
    member.month = info.tmu_date.tm_mon;
    member.day = info.tmu_date.tm_mday;
    member.hour = info.tmu_date.tm_hour;
    member.minute = info.tmu_date.tm_min;
    member.method = info.compression_method;
    EXPECT_EQ(unzOpenCurrentFile(file), UNZ_OK);
    char buffer[4096];
    // The read returns a byte count, 0 at the member's end and a negative number on an error.
    // 100000 bytes need at least 25 rounds of 4096.
    for (int got; (got = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0;) {
      member.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // minizip compares the CRC here only once all of the member's bytes are read, so this must
    // follow the loop.
    EXPECT_EQ(unzCloseCurrentFile(file), UNZ_OK);  // its CRC checked
    members.push_back(member);
  }
  unzClose(file);
  return members;
}

TEST(ZipArchive, HoldsEachMemberWithAFixedDateAndMode) {
  ASSERT_TRUE(zip_archives_written());
  const std::string big(100000, 'x');
  // A name ending in '/' stands for a folder. The empty file differs from it only in its name, yet
  // must come back as a regular, deflated member.
  const std::vector<zip_member> members = {
      {"data/", ""}, {"data/01.in", "1 0\n1 2 3 4 5 6\n"}, {"empty", ""}, {"big", big}};
  const std::string archive = zip_archive_of(members);
  EXPECT_EQ(zip_archive_of(members), archive);  // the same bytes every time
  scratch_dir dir;
  const std::vector<read_member> read = read_archive(dir, archive);
  // Fatal on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(read.size(), 4u);
  for (std::size_t at = 0; at < read.size(); ++at) {
    SCOPED_TRACE(read[at].name);
    EXPECT_EQ(read[at].name, members[at].name);
    EXPECT_EQ(read[at].bytes, members[at].bytes);
    const bool folder = members[at].name.back() == '/';
    EXPECT_EQ(read[at].mode, folder ? 040755u : 0100644u);
    EXPECT_EQ(read[at].method, folder ? 0u : 8u);  // stored, deflated
    EXPECT_EQ(read[at].year, 1980u);
    EXPECT_EQ(read[at].month, 0u);  // January, counted from 0
    EXPECT_EQ(read[at].day, 1u);
    EXPECT_EQ(read[at].hour + read[at].minute, 0u);
  }
  EXPECT_LT(archive.size(), big.size() / 10);  // deflated
}

TEST(PackageZip, TakesEveryFileAndFolderButTheManifestSortedByName) {
  scratch_dir dir;
  std::filesystem::create_directories(scratch_dir::native(dir.file("data/secret")));
  dir.write("problem.yaml", "name: x\n");
  dir.write("cubecases.json", "{}\n");
  dir.write("data/secret/01.in", "1 0\n");
  dir.write("data/a.txt", "a\n");
  dir.write("out.zip", "an older archive\n");
  const inside here(dir.path());
  const std::vector<zip_member> members = package_members(system_file_system(), "out.zip");
  std::vector<std::string> names;
  for (const zip_member& member : members) names.push_back(member.name);
  // Folders keep their trailing '/', so "data/" sorts ahead of its contents. Besides the manifest,
  // the out.zip named in the call is left out, though it exists on disk.
  EXPECT_EQ(names, (std::vector<std::string>{"data/", "data/a.txt", "data/secret/",
                                             "data/secret/01.in", "problem.yaml"}));
  EXPECT_EQ(members[3].bytes, "1 0\n");
}

}  // namespace
}  // namespace cubecases
