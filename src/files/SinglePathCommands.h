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
// The longest piece `read_file_text_piece` answers.
inline constexpr uint64_t MAX_TEXT_PIECE_BYTES = 64 * 1024 * 1024;
// One piece of a regular file's text: up to `max_bytes` (4 to
// MAX_TEXT_PIECE_BYTES) from byte `start`, cut back to the last whole UTF-8
// character, so a large file reaches the page in answers of bounded size
// without a character split between two of them. Answers
// {"text":…,"next":<offset of the next piece, or null at the end>,
// "fingerprint":{"length":…,"modifiedMs":…}}: the fingerprint of the file
// as read, so the caller sees a file changed between its pieces. The first
// piece refuses a binary file as read_file_text does.
Result<Json> read_file_text_piece(std::string const& path, uint64_t start, uint64_t max_bytes);
// Saves `contents` to a regular file, created when missing, so that a failed
// save leaves the old text whole (FileSave.h).
Result<void> write_file_text(std::string const& path, std::string const& contents);

}
