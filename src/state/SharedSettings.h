#pragma once

// The editor settings shared with the other edition through small files in
// the home folder's .pavix folder: one file per channel ("web", "store")
// and an optional legacy file.

#include <base/JsonRecord.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace pavix::host {
class App;
}

namespace pavix {

struct SharedEditorSettings {
    std::string source_channel;
    uint64_t updated_at_ms { 0 };
    std::map<std::string, std::string> settings;
};

inline constexpr char const* LEGACY_SHARED_SETTINGS_FILE = "shared-settings-v1.json";

bool is_shared_setting_key(std::string_view key);

// "store" for exactly that text, "web" for every other.
std::string_view shared_settings_channel(std::string_view source_channel);
std::string_view shared_settings_file_name(std::string_view channel);

Json shared_editor_settings_to_json(SharedEditorSettings const& record);
JsonRead<SharedEditorSettings> read_shared_editor_settings(Json const& value, JsonSource source);
JsonRead<SharedEditorSettings> read_shared_editor_settings_json(std::string_view text);

// The record of a file, or none when it is missing, unreadable or invalid.
std::optional<SharedEditorSettings> read_shared_settings_file(std::filesystem::path const& path);
Result<void> write_shared_settings_file(std::filesystem::path const& path, SharedEditorSettings const& record);

// The command bodies.
std::optional<SharedEditorSettings> read_channel_settings(host::App& app, std::string_view source_channel);
Result<SharedEditorSettings> write_channel_settings(host::App& app, std::string_view source_channel,
    std::map<std::string, std::string> const& settings, bool legacy_compatible);

}
