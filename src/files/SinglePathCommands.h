#pragma once

#include <base/Json.h>
#include <base/Result.h>

#include <string>

namespace pavix::files {

inline constexpr size_t BINARY_PROBE_LENGTH = 8192;

// Every command here refuses a path holding a NUL character first
// (PATH_HOLDS_NUL_TEXT), before it looks at the disk.

// "file", "directory" or "other".
Result<std::string> path_kind(std::string const& path);
Result<Json> file_byte_length(std::string const& path);
Result<Json> file_fingerprint(std::string const& path);
// The whole regular file as text; binary and non-UTF-8 files are refused.
Result<std::string> read_file_text(std::string const& path);
// Saves `contents` to a regular file, created when missing, so that a failed
// save leaves the old text whole (FileSave.h).
Result<void> write_file_text(std::string const& path, std::string const& contents);

}
