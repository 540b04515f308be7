/*
 * Packs the current directory into one zip archive. write_package_zip works out where the archive
 * goes and whether that lies inside the package, package_members walks the tree and sorts what it
 * finds, and the finished archive is written in one staged step. All members are held in memory at
 * once, and failures are thrown with a "--zip:" prefix.
 */
#include "package_zip.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "case_publisher.h"
#include "failure.h"
#include "manifest.h"

namespace cubecases {
namespace {

// The bytes of the file `path`, read a block at a time (so that a small
// file takes little memory), at most kMaxZipMemberBytes.
std::string member_bytes(file_system& files, const std::string& path) {
  // The handle has no owner that closes it, so each way out after the open, the two throws
  // included, closes it first.
  os_file file = 0;
  const os_result opened = files.open_for_reading(path, /*regular_only=*/true, file);
  if (!opened.ok()) throw failure("--zip: cannot read " + path + ": " + opened.reason());
  std::string bytes;
  char block[1 << 16];
  for (;;) {
    std::size_t got = 0;
    const os_result read = files.read(file, block, sizeof block, got);
    if (!read.ok()) {
      (void)files.close(file);
      throw failure("--zip: cannot read " + path + ": " + read.reason());
    }
    if (got == 0) break;
    bytes.append(block, got);
    // Checked after each block, so a huge file is given up at most one block past the limit; a
    // file of exactly the limit passes.
    if (bytes.size() > kMaxZipMemberBytes) {
      (void)files.close(file);
      throw failure("--zip: " + path + ": larger than " + std::to_string(kMaxZipMemberBytes >> 20) +
                    " MB");
    }
  }
  (void)files.close(file);
  return bytes;
}

// Adds the members below `folder` ("" for the current directory).
void add_members(file_system& files, const std::string& folder, const std::string& left_out,
                 std::vector<zip_member>& members) {
  std::vector<std::string> names;
  const std::string listing = folder.empty() ? "." : folder;
  const os_result listed = files.list_directory(listing, names);
  if (!listed.ok()) throw failure("--zip: cannot list " + listing + ": " + listed.reason());
  for (const std::string& name : names) {
    const std::string path = folder.empty() ? name : folder + "/" + name;
    // Full paths are compared, so a file with the manifest's name in a subfolder is still packed.
    // An empty `left_out` matches nothing.
    if (path == kManifestName || path == left_out) continue;
    const file_kind kind = files.kind_of(path);
    if (kind == file_kind::directory) {
      // The folder gets a member of its own, which keeps empty folders in the archive.
      members.push_back({path + "/", ""});
      add_members(files, path, left_out, members);
    } else if (kind == file_kind::regular) {
      // Entries that are neither folder nor regular file are skipped silently.
      members.push_back({path, member_bytes(files, path)});
    }
  }
}

}  // namespace

void check_zip_can_be_written() {
  if (!zip_archives_written()) (void)zip_archive_of({});
}

std::vector<zip_member> package_members(file_system& files, const std::string& left_out) {
  std::vector<zip_member> members;
  add_members(files, "", left_out, members);
  // Listing order can differ between file systems; sorting makes the archive independent of it.
  std::sort(members.begin(), members.end(),
            [](const zip_member& a, const zip_member& b) { return a.name < b.name; });
  return members;
}

void write_package_zip(file_system& files, const std::string& start, const std::string& zip_file) {
  const std::string target =
      std::filesystem::path(zip_file).is_absolute() ? zip_file : start + "/" + zip_file;
  // The archive itself is no member when it lies in the package.
  std::string here;
  const os_result found = files.current_directory(here);
  if (!found.ok()) throw failure("--zip: cannot tell the package's directory: " + found.reason());
  std::string left_out;
  // The added slash keeps /w/pkg2/a.zip from counting as inside /w/pkg, while /w/pkg/a.zip gives
  // "a.zip". Without this, an archive from an earlier run would be packed into the new one.
  if (target.rfind(here + "/", 0) == 0) left_out = target.substr(here.size() + 1);
  write_file_staged(files, target, zip_archive_of(package_members(files, left_out)));
}

}  // namespace cubecases
