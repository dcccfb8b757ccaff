#pragma once

#include "FsScope.h"

#include <base/Result.h>

#include <string>

namespace pavix::host {

// The file work of the framework's `fs|read_text_file` and
// `fs|write_text_file`: only regular files inside the scope, opened without
// ever waiting, so a FIFO or device in the home folder is refused at once.
constexpr char const* FS_NOT_A_FILE = "Path is not a file.";

// The whole file as UTF-8 text.
Result<std::string> fs_read_text_file(FsScope const& scope, std::string const& path);

// Replaces the file's text, creating it (mode 0644 less the umask) when missing.
Result<void> fs_write_text_file(FsScope const& scope, std::string const& path, std::string const& contents);

}
