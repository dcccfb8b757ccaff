#pragma once

#include <map>
#include <optional>
#include <string>

namespace pavix::host {

// Values the implementer supplies at start: service hosts, download digests,
// the contact signing label, the installer code, the opener, the emulated
// platform facilities. Read from a JSON object file (PAVIX_SETTINGS_FILE, or
// settings.json in the configuration folder) and overridden by environment
// variables named PAVIX_<KEY>, where KEY is the setting's name upper-cased
// with dots and dashes turned into underscores.
class Settings {
public:
    static Settings load_from_environment();

    std::optional<std::string> get(std::string const& key) const;
    std::string get_or(std::string const& key, std::string fallback) const;
    void set(std::string key, std::string value) { m_values[std::move(key)] = std::move(value); }

private:
    std::map<std::string, std::string> m_values;
};

}
