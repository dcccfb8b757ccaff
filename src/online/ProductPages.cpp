/*
 * Builds addresses on the update host and starts the configured opener on them. The page functions
 * map the interface language to a site code, put it into a path and let service_url add scheme and
 * host. A blank host setting returns its error through TRY before the opener is started.
 */
#include "ProductPages.h"

#include "ServiceAddress.h"

#include <host/App.h>
#include <host/Settings.h>

#include <array>
#include <utility>

namespace pavix::online {

std::string_view site_language_code(std::string_view language)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> codes { {
        { "ja", "ja" },
        { "de", "de" },
        { "fr", "fr" },
        { "es", "es" },
        { "ko", "ko" },
        { "hi", "hi" },
        { "ptBr", "pt" },
        { "zhHans", "zh" },
    } };
    for (auto const& [interface_language, code] : codes) {
        if (interface_language == language)
            return code;
    }
    return "en";
}

Result<void> open_url_in_browser(host::App& app, std::string const& address)
{
    return app.spawn_detached({ app.settings().get_or("opener", "xdg-open"), address });
}

Result<void> open_app_update_page(host::App& app, std::string_view language)
{
    // With ptBr the path is /pt/#download, and an unlisted language gives /en/#download.
    std::string path = "/" + std::string(site_language_code(language)) + "/#download";
    return open_url_in_browser(app, TRY(service_url(app.settings(), UPDATE_HOST_SETTING, path, UPDATE_HOST_MISSING_TEXT)));
}

Result<void> open_latest_version_page(host::App& app, std::string_view language)
{
    std::string path = "/history.html?lang=" + std::string(site_language_code(language));
    return open_url_in_browser(app, TRY(service_url(app.settings(), UPDATE_HOST_SETTING, path, UPDATE_HOST_MISSING_TEXT)));
}

}
