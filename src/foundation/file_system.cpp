/*
 * Makes sure the parent directories of a path exist, walking its prefixes with POSIX stat and
 * mkdir, and tests whether a path is a regular file.
 */
#include "foundation/file_system.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <iostream>

namespace zentrix {
namespace {

// stat follows links. exists separates a missing prefix, which may be created, from one that is
// not a directory, which stops the walk.
bool IsDirectory(const std::string& path, bool& exists) {
  struct stat status {};
  exists = ::stat(path.c_str(), &status) == 0;
  return exists && S_ISDIR(status.st_mode);
}

}  // namespace

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// For "out/run/state.bin" the prefixes are "out" and "out/run". A path with no '/' creates nothing
// and returns true.
bool CreateDirectoryIfMissing(const std::string& path) {
  for (std::string::size_type slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (slash == 0) continue;  // a leading '/' names the root
    const std::string prefix = path.substr(0, slash);
    bool exists = false;
    if (IsDirectory(prefix, exists)) continue;
    if (exists) {
      std::cerr << prefix << " exists but is not a directory\n." << std::flush;
      return false;
    }
    if (::mkdir(prefix.c_str(), 0755) == 0) continue;
    // Someone else may have created it between our look and our mkdir.
    if (errno == EEXIST && IsDirectory(prefix, exists)) continue;
    std::cerr << "Error creating directory: " << prefix << '\n' << std::flush;
    return false;
  }
  return true;
}

}  // namespace zentrix
