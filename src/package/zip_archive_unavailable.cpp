// The zip archives of a build without minizip and zlib: none.
#include "failure.h"
#include "zip_archive.h"

namespace cubecases {

bool zip_archives_written() { return false; }

std::string zip_archive_of(const std::vector<zip_member>&) {
  throw failure(
      "--zip: this build of cubecases writes no zip archives (it has no minizip and zlib); "
      "zip the package's folder with another tool, its contents at the archive's root");
}

}  // namespace cubecases
