// Questions the operator's tools ask about files without opening them for
// writing: may this program run, may this directory be written, does this
// path name a drive that has no mapping.
#pragma once

#include <string>

namespace plat {

// True when `path` (DOS-style) is a plain file this process may execute.
bool is_executable(const std::string& path);
// True when `path` is a directory this process may create files in.
bool is_writable_dir(const std::string& path);
// True when `path` is a plain file this process may read.
bool is_readable_file(const std::string& path);
// The drive letter (upper case) of a path "X:..." whose ZEB7_DRIVE_X is not
// set, or 0 when the path has no drive or its drive is mapped.
char unmapped_drive(const std::string& path);

}  // namespace plat
