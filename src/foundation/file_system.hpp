#pragma once
#include <string>

namespace zentrix {

// Makes sure every directory named before a '/' in path exists (mode 0755); the part
// after the last '/' is a file name and is never created. Returns false, after
// describing the cause on standard error, when a prefix is not a directory or cannot
// be created; directories made before that stay. A directory that another thread or
// process creates at the same moment counts as present.
bool CreateDirectoryIfMissing(const std::string& path);

// True when path names a regular file, or a link to one.
bool IsRegularFile(const std::string& path);

}  // namespace zentrix
