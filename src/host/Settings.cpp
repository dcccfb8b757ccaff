/*
 * Looks settings up by key, first in the environment and then in values loaded once from a JSON
 * file. A missing, unreadable or malformed file leaves the values empty and reports nothing. The
 * environment is consulted at each lookup, so it also wins over values stored with set().
 */
#include "Settings.h"

#include <base/Json.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pavix::host {

namespace {

// "dialog.script" becomes PAVIX_DIALOG_SCRIPT. Keys that differ just in dots, dashes or case share
// one variable.
std::string environment_name(std::string const& key)
{
    std::string name = "PAVIX_";
    for (char c : key) {
        if (c == '.' || c == '-')
            name.push_back('_');
        else
            name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return name;
}

std::string default_settings_file()
{
    if (char const* explicit_file = std::getenv("PAVIX_SETTINGS_FILE"))
        return explicit_file;
    std::string base;
    // An empty XDG_CONFIG_HOME counts as unset, as the base directory convention asks.
    if (char const* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        base = config;
    else if (char const* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/com.pavix.desktop/settings.json";
}

}

Settings Settings::load_from_environment()
{
    Settings settings;
    auto file_name = default_settings_file();
    if (!file_name.empty()) {
        std::ifstream file(file_name, std::ios::binary);
        if (file) {
            std::stringstream buffer;
            buffer << file.rdbuf();
            auto parsed = json_parse(buffer.str());
            if (parsed.has_value() && parsed.value().is_object()) {
                for (auto const& [key, value] : parsed.value().as_object()) {
                    // Strings are stored without quotes and other values as JSON text, so 5
                    // becomes "5". A null leaves the key unset.
                    if (value.is_string())
                        settings.m_values[key] = value.as_string();
                    else if (!value.is_null())
                        settings.m_values[key] = value.dump();
                }
            }
        }
    }
    return settings;
}

std::optional<std::string> Settings::get(std::string const& key) const
{
    // A variable that is set but empty still overrides the file.
    if (char const* value = std::getenv(environment_name(key).c_str()))
        return std::string(value);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::string Settings::get_or(std::string const& key, std::string fallback) const
{
    auto value = get(key);
    return value ? *value : std::move(fallback);
}

}
