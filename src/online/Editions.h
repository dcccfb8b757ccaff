#pragma once

// Which editions of the editor are installed: the store edition through the
// marker it leaves in ~/.pavix and the package query, the website edition
// through the registry's install folder, the program-files folder and the
// installer query. Nothing here writes a file; a stale marker is deleted.

#include <base/JsonRecord.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pavix::host {
class App;
class Settings;
}

namespace pavix::online {

inline constexpr char const* STORE_EDITION_MARKER_FILE = "store-edition.json";
inline constexpr char const* INSTALLER_CODE_SETTING = "edition.installer-code";
inline constexpr char const* WEB_EDITION_PROGRAM = "Pavix";

struct StoreEditionMarker {
    std::optional<std::string> package_family_name;
    std::string version;
    uint64_t updated_at_ms { 0 };
};

JsonRead<StoreEditionMarker> read_store_edition_marker_json(std::string_view text);

struct DistributionStatus {
    bool msi_installed { false };
    bool store_installed { false };
    std::optional<std::string> msi_executable;
    std::optional<std::string> store_package_family_name;
};

// All five keys in order, "channel" always "web".
Json distribution_status_to_json(DistributionStatus const& status);

// The folder of the first REG_SZ line of the registry tool's output that
// names an existing folder; none when no line does.
std::optional<std::filesystem::path> install_folder_from_registry_output(std::string_view output);

std::optional<std::filesystem::path> find_web_edition_exe(host::Settings const& settings);

// Never fails.
DistributionStatus distribution_status(host::App& app);
Result<void> launch_web_edition(host::App& app);
Result<void> open_installed_apps_settings(host::App& app);

}
