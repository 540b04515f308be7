/*
 * Makes a name absolute and resolves its links; if the file system reports an error, the path is
 * only tidied as text.
 */
#include "resolved_path.h"

#include <system_error>

namespace cubecases {

namespace fs = std::filesystem;

fs::path resolved_path(const std::string& name) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::u8path(name), error);
  if (error) return fs::u8path(name).lexically_normal();
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

}  // namespace cubecases
