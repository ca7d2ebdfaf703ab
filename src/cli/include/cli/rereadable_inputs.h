#pragma once

#include <string>
#include <vector>

namespace cli {

/// Makes each of `files` readable by name more than once, as the programs read a file: first
/// its opening bytes to tell its kind, then the whole. A file that is one of this process's
/// own descriptors and a pipe or socket (a shell's <(...), /dev/stdin) is read whole now, once,
/// into memory that the same name then opens from its start; other files are left as they
/// are ("-" too: standard input is read once). Throws SourceError when such a pipe cannot be
/// read or holds more than 4 GiB.
void makeRereadable(const std::vector<std::string> &files);

} // namespace cli
