// The file a path names, for telling whether two paths name one file and
// for writing an output to the file a symbolic link points at.
#pragma once

#include <string>

namespace torvex::job {

// "-" (standard output) as it is; any other path absolute, with every
// symbolic link followed, including a last one that points at a file not
// yet there, and "." and ".." taken out.  Two paths name one file, whether
// it exists or not, when their resolved paths are equal (or, for files that
// exist, when they are hard links of one file).
std::string resolved_path(const std::string& path);

}  // namespace torvex::job
