/*
 * Finds the application's folders from the environment, read anew at each call, and holds the
 * parts of `App` that need no window system. Detached starts go to the process helper unless a
 * backend overrides them.
 */
#include "App.h"

#include "Process.h"

#include <cstdlib>

namespace pavix::host {

std::filesystem::path app_data_dir()
{
    // A variable that is set but empty counts as unset.
    if (char const* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / APP_IDENTIFIER;
    char const* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".local" / "share" / APP_IDENTIFIER;
}

Json dialog_filters_json(std::vector<DialogFilter> const& filters)
{
    Json list = Json::array();
    for (auto const& filter : filters) {
        Json entry = Json::object();
        entry.set("name", filter.name);
        Json extensions = Json::array();
        // A filter without extensions still gets an empty array, so both keys are present in every
        // entry.
        for (auto const& extension : filter.extensions)
            extensions.push(Json(extension));
        entry.set("extensions", std::move(extensions));
        list.push(std::move(entry));
    }
    return list;
}

std::filesystem::path App::roaming_data_dir() const
{
    return app_data_dir();
}

std::filesystem::path App::local_data_dir() const
{
    return app_data_dir();
}

std::filesystem::path App::home_dir() const
{
    char const* home = std::getenv("HOME");
    // A missing HOME gives an empty path, since a path cannot be built from a null pointer.
    return home ? std::filesystem::path(home) : std::filesystem::path();
}

Result<void> App::spawn_detached_impl(std::vector<std::string> const& argv)
{
    return spawn_detached_process(argv);
}

}
