// A problem's package as one zip archive to upload (--zip): its contents
// at the archive's root, as DOMjudge and Kattis import one, the same
// bytes for the same package (zip_archive.h).
#pragma once

#include <string>
#include <vector>

#include "file_system.h"
#include "zip_archive.h"

namespace cubecases {

// The largest file put into an archive.
inline constexpr std::size_t kMaxZipMemberBytes = std::size_t{256} << 20;

// Throws `failure` unless this build writes zip archives, before anything
// is written.
void check_zip_can_be_written();

// Every file and folder below the current directory but the manifest
// (cubecases.json, which no judge reads) and `left_out` (the archive
// itself, when it lies there), each folder's name ending in '/', sorted
// by name.  Throws `failure` when one cannot be listed or read, or a file
// is larger than kMaxZipMemberBytes.
std::vector<zip_member> package_members(file_system& files, const std::string& left_out);

// Writes the archive of the package in the current directory to
// `zip_file`, a path from `start` (the directory the run started in)
// unless it is absolute, by a staged write.  Throws `failure` as
// package_members and zip_archive_of do, or when it cannot be written.
void write_package_zip(file_system& files, const std::string& start, const std::string& zip_file);

}  // namespace cubecases
