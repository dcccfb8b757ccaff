#pragma once

#include <string>

namespace pavix::files {

// Both read the entry's metadata with links followed; any failure to read it
// (missing entry, broken link, access refused) counts as no. A "file" is a
// regular file: FIFOs, sockets and devices are neither. A path that holds a
// NUL character is neither.
bool path_is_file(std::string const& path);
bool path_is_folder(std::string const& path);

}
