/*
 * Keeps a small record of editor settings for each channel as a JSON file and reads it back.
 * write_channel_settings drops the keys that are not shared, stamps the record with channel and
 * time, and replaces the channel's file and, on request, the legacy one. read_channel_settings
 * tries the same two files in that order and takes the first record that names the wanted channel.
 * Reading turns a failure into no record, while writing reports it.
 */
#include "SharedSettings.h"

#include "StateFolders.h"
#include "StateRecords.h"

#include <array>

namespace fs = std::filesystem;

namespace pavix {

namespace {

// Applied by write_channel_settings alone: a key missing here is dropped without an error on
// writing, yet still returned if a file already holds it.
constexpr std::array<std::string_view, 8> SHARED_SETTING_KEYS {
    "editor.language",
    "editor.snippets",
    "editor.syntaxTheme",
    "editor.viewSettings",
    "editor.minimapVisible",
    "editor.behaviorSettings",
    "editor.showIgnoredFolders",
    "editor.markdownPreviewTheme",
};

}

bool is_shared_setting_key(std::string_view key)
{
    for (auto shared : SHARED_SETTING_KEYS) {
        if (shared == key)
            return true;
    }
    return false;
}

std::string_view shared_settings_channel(std::string_view source_channel)
{
    return source_channel == "store" ? "store" : "web";
}

std::string_view shared_settings_file_name(std::string_view channel)
{
    return channel == "store" ? "shared-settings-store-v1.json" : "shared-settings-web-v1.json";
}

Json shared_editor_settings_to_json(SharedEditorSettings const& record)
{
    Json out = Json::object();
    out.set("sourceChannel", record.source_channel);
    out.set("updatedAtMs", record.updated_at_ms);
    Json settings = Json::object();
    for (auto const& [key, value] : record.settings)
        settings.append(key, value);
    out.set("settings", std::move(settings));
    return out;
}

JsonRead<SharedEditorSettings> read_shared_editor_settings(Json const& value, JsonSource source)
{
    // The position of a name in this list is the field number in the switch below, so the two must
    // be changed together.
    static JsonRecordSpec const spec { "struct SharedEditorSettings", { { "sourceChannel" }, { "updatedAtMs" }, { "settings" } } };
    return read_json_record_as<SharedEditorSettings>(value, source, spec, [&](SharedEditorSettings& out, size_t field, Json const& item) -> Result<void, JsonError> {
        switch (field) {
        case 0:
            return json_assign(out.source_channel, read_json_text(item, source));
        case 1:
            return json_assign(out.updated_at_ms, read_json_u64(item, source));
        default:
            return json_assign(out.settings, read_json_text_map(item, source));
        }
    });
}

JsonRead<SharedEditorSettings> read_shared_editor_settings_json(std::string_view text)
{
    return read_stored_record(text, read_shared_editor_settings);
}

std::optional<SharedEditorSettings> read_shared_settings_file(fs::path const& path)
{
    auto bytes = read_state_file(path);
    // Two different outcomes end here: the read failed, or it succeeded and found no file.
    if (bytes.is_error() || !bytes.value())
        return std::nullopt;
    auto record = read_shared_editor_settings_json(*bytes.value());
    if (record.is_error())
        return std::nullopt;
    return record.release_value();
}

Result<void> write_shared_settings_file(fs::path const& path, SharedEditorSettings const& record)
{
    return replace_file_atomically(path, shared_editor_settings_to_json(record).dump());
}

std::optional<SharedEditorSettings> read_channel_settings(host::App& app, std::string_view source_channel)
{
    auto channel = shared_settings_channel(source_channel);
    auto folder = shared_folder_path(app);
    if (folder.is_error())
        return std::nullopt;
    for (auto name : { shared_settings_file_name(channel), std::string_view(LEGACY_SHARED_SETTINGS_FILE) }) {
        auto record = read_shared_settings_file(folder.value() / name);
        // Both channels can write the legacy file, so its name does not tell whose settings it
        // holds. If the store wrote it last, a web read passes it over and gives none.
        if (record && record->source_channel == channel)
            return record;
    }
    return std::nullopt;
}

Result<SharedEditorSettings> write_channel_settings(host::App& app, std::string_view source_channel,
    std::map<std::string, std::string> const& settings, bool legacy_compatible)
{
    SharedEditorSettings record;
    for (auto const& [key, value] : settings) {
        if (is_shared_setting_key(key))
            record.settings.emplace(key, value);
    }
    auto channel = shared_settings_channel(source_channel);
    record.source_channel = std::string(channel);
    // Divided while still 128 bits wide and narrowed afterwards: 1500000000 nanoseconds become
    // 1500 milliseconds.
    record.updated_at_ms = static_cast<uint64_t>(nanoseconds_since_epoch() / 1000000u);

    auto folder = TRY(shared_folder_path(app));
    TRY(write_shared_settings_file(folder / shared_settings_file_name(channel), record));
    // The channel's file has been replaced by now, so an error from the legacy write is returned
    // although the new settings are already stored there.
    if (legacy_compatible)
        TRY(write_shared_settings_file(folder / LEGACY_SHARED_SETTINGS_FILE, record));
    return record;
}

}
