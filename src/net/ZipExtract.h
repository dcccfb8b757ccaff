#pragma once

#include <base/Result.h>

#include <cstdint>
#include <string>

namespace pavix::net {

struct ZipLimits {
    // The sum of the entries' unpacked bytes.
    uint64_t max_total_bytes { uint64_t(4) << 30 };
    uint64_t max_entries { 100000 };
};

// Unpacks the archive held in `archive` into `destination` (created with
// its parents). Entries whose names are unsafe are skipped; every folder on
// the way is opened without following links, and files are opened with
// O_NOFOLLOW, so nothing lands outside. Files get 0755 when the archive
// gives them an execute bit, else 0644; links are written as plain files.
// Existing files of the same name are overwritten, others stay; nothing is
// cleaned up when a step fails. Errors: the system's text, libzip's text,
// or ours for the limits.
Result<void> extract_zip_archive(std::string archive, std::string const& destination, ZipLimits const& limits = {});

std::string too_many_entries_text(uint64_t limit);
std::string unpacked_too_large_text(uint64_t limit);

}
