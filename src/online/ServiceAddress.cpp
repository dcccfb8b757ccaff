/*
 * Joins scheme, configured host and path into an address. An unset setting is read as an empty
 * string and so fails the same test as white space.
 */
#include "ServiceAddress.h"

#include <host/Settings.h>

namespace pavix::online {

Result<std::string> service_url(host::Settings const& settings, char const* host_setting, std::string_view path, char const* missing_text)
{
    std::string host = settings.get_or(host_setting, "");
    if (host.find_first_not_of(" \t\r\n") == std::string::npos)
        return Error { missing_text };
    return "https://" + host + std::string(path);
}

std::string_view app_version()
{
    return PAVIX_VERSION;
}

}
