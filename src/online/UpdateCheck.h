#pragma once

// The update check: one HTTPS GET of the update endpoint, the answer's size
// capped and its shape and values checked before it reaches the page.

#include <base/JsonRecord.h>

#include <string>
#include <string_view>

namespace pavix::host {
class Settings;
}

namespace pavix::online {

struct AppUpdateResponse {
    bool ok { false };
    std::string latest_version;
    std::string published_at;
};

struct AppUpdateInfo {
    std::string latest_version;
    std::string published_at;
};

inline constexpr uint64_t UPDATE_RESPONSE_LIMIT = 16384;

// One to four dot-separated groups of ASCII digits; one leading lower-case
// "v" is set aside first.
bool is_version_text(std::string_view text);
// "DDDD-DD-DD": ten bytes, dashes at 4 and 7, digits elsewhere; no ranges.
bool is_date_text(std::string_view text);

// The body as one record (object or array of the three values), only white
// space after it; a repeated key fails.
JsonRead<AppUpdateResponse> read_app_update_response(std::string_view body);
Json app_update_info_to_json(AppUpdateInfo const& info);

Result<AppUpdateInfo> check_app_update(host::Settings const& settings);

}
