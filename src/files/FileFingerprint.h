#pragma once

#include <base/Json.h>

#include <cstdint>
#include <ctime>
#include <optional>

namespace pavix::files {

// A file's length and last write time, against which the page detects
// changes made on disk.
struct FileFingerprint {
    uint64_t length { 0 };
    // Whole milliseconds since 1970, truncated; none before 1970 or when it
    // does not fit.
    std::optional<uint64_t> modified_ms;
};

std::optional<uint64_t> modified_ms_from_timespec(struct timespec const& time);

// {"length":N,"modifiedMs":N|null}
Json file_fingerprint_to_json(FileFingerprint const& fingerprint);

}
