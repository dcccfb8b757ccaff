#pragma once

#include <base/FileDescriptor.h>

#include <base/Result.h>

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace pavix::files {

// Saving a user's file so that a failed save leaves the old text whole.
//
// The usual form writes a new file beside the target (in the folder of the
// path the links lead to, so a link stays a link), flushes it to the disk,
// gives it the old file's mode and owner and renames it over the target,
// then flushes the folder. On any failure the new file is removed and the
// target is untouched.
//
// The conservative form writes into the existing file itself, for the cases
// where a new file would change what others rely on or cannot be made: a
// file with several hard links (a new file would leave the other names with
// the old text), a file whose owner this process cannot give a new file,
// and a folder where no new file can be made or renamed (access refused, or
// a target that is a mount point).
// It writes the part beyond the old length first and cuts that part off
// again when it fails (a full disk), so a failure there also leaves the old
// text; only then is the old part overwritten, which needs no new space on
// the disk, the file cut to its new length and flushed.

// The path with the links of its last component followed, as far as they
// lead; the path itself when it names no link.
Result<std::string> follow_last_links(std::string const& path);

// Saves `contents` to the existing regular file `target` (no link), open as
// `fd` for writing, whose metadata is `existing`.
Result<void> save_over_existing_file(std::string const& target, FileDescriptor& fd, struct stat const& existing, std::string_view contents);

// Saves `contents` as the new file `target` (no entry of that name exists).
Result<void> save_new_file(std::string const& target, std::string_view contents);

// The conservative form alone: rewrites the open file `fd` of `old_length` bytes.
Result<void> write_over_in_place(int fd, off_t old_length, std::string_view contents);

}
