/*
 * Turns a file's modification time into milliseconds and a fingerprint into JSON, with null
 * standing for a time that has no value.
 */
#include "FileFingerprint.h"

#include <limits>

namespace pavix::files {

std::optional<uint64_t> modified_ms_from_timespec(struct timespec const& time)
{
    if (time.tv_sec < 0)
        return std::nullopt;
    auto seconds = static_cast<uint64_t>(time.tv_sec);
    // The 999 leaves room for the largest millisecond part, so the sum below cannot wrap.
    if (seconds > (std::numeric_limits<uint64_t>::max() - 999) / 1000)
        return std::nullopt;
    return seconds * 1000 + static_cast<uint64_t>(time.tv_nsec) / 1000000;
}

Json file_fingerprint_to_json(FileFingerprint const& fingerprint)
{
    Json out = Json::object();
    out.set("length", Json(static_cast<unsigned long long>(fingerprint.length)));
    out.set("modifiedMs", fingerprint.modified_ms ? Json(static_cast<unsigned long long>(*fingerprint.modified_ms)) : Json());
    return out;
}

}
