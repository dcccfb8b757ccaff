#pragma once

#include <base/Result.h>

#include <string>
#include <string_view>

namespace pavix::host {
class Settings;
}

namespace pavix::online {

inline constexpr char const* UPDATE_HOST_SETTING = "update.host";
inline constexpr char const* SITE_HOST_SETTING = "site.host";
inline constexpr char const* UPDATE_HOST_MISSING_TEXT = "Update host is not configured.";
inline constexpr char const* CONTACT_HOST_MISSING_TEXT = "Contact host is not configured.";

// "https://" + the host that `host_setting` names + `path`; `missing_text`
// when the setting is unset or blank, so nothing is asked of a host nobody
// chose.
Result<std::string> service_url(host::Settings const& settings, char const* host_setting, std::string_view path, char const* missing_text);

// The version this program reports to the services ("1.3.1").
std::string_view app_version();

}
