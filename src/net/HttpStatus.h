#pragma once

#include <string>
#include <string_view>

namespace pavix::net {

// The standard reason phrase of a status code; "<unknown status code>" for
// a code without one. Servers' own phrases are never used.
std::string_view http_reason_phrase(long status);
// "404 Not Found".
std::string http_status_text(long status);

}
