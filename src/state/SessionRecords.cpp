/*
 * Turns the tab session's records into JSON text and back. The manifest is built as a Json tree,
 * while content records are assembled directly as strings so that large texts need no tree. On the
 * way back, each record reader gives read_json_record_as a list of keys and a callback that stores
 * one field at a time, chosen by key or by position in that list. The keys written and the keys
 * listed must therefore change together, or a stored session no longer reads back.
 */
#include "SessionRecords.h"

namespace pavix {

Json saved_tab_metadata_to_json(SavedTabMetadata const& entry)
{
    Json out = Json::object();
    write_tab_head(out, entry);
    out.set("contentFile", entry.content_file);
    write_tab_tail(out, entry);
    return out;
}

Json saved_session_manifest_to_json(SavedSessionManifest const& manifest)
{
    Json out = Json::object();
    Json paths = Json::array();
    for (auto const& path : manifest.open_paths)
        paths.push(Json(path));
    out.set("openPaths", std::move(paths));
    // The key is written even when no path is active, with a default Json value in its place;
    // activeTabId works the same way.
    out.set("activePath", manifest.active_path ? Json(*manifest.active_path) : Json());
    Json tabs = Json::array();
    for (auto const& entry : manifest.tabs)
        tabs.push(saved_tab_metadata_to_json(entry));
    out.set("tabs", std::move(tabs));
    out.set("activeTabId", manifest.active_tab_id ? Json(*manifest.active_tab_id) : Json());
    return out;
}

namespace {

// `{"text":…` followed by `tail`, which closes the record; `room` is the
// length of what is written between the two.
std::string text_content_json(std::string_view text, size_t room, std::string_view tail)
{
    std::string out;
    // Room for the texts with a few escapes; more only grows the string.
    size_t texts = text.size() + room;
    // A text of 800 bytes with no second text reserves 800 + 100 + 32 = 932 bytes.
    out.reserve(texts + texts / 8 + 32);
    out += "{\"text\":";
    json_write_string(out, text);
    // The tail goes in unescaped, so it must already be valid JSON.
    out += tail;
    return out;
}

}

std::string saved_tab_content_to_json(std::string_view text, std::string_view saved_text)
{
    // Lengths are compared first, so texts of different size are told apart without reading them,
    // and two views of one string match by address. Two empty texts also count as the same.
    bool same = saved_text.size() == text.size() && (saved_text.data() == text.data() || saved_text == text);
    if (same)
        return text_content_json(text, 0, ",\"savedTextIsText\":true}");
    // This tail stops after the colon and leaves the record open for the saved text and the brace.
    // Texts "a" and "b" give {"text":"a","savedText":"b"}, and the second size lets one
    // reservation count both.
    std::string out = text_content_json(text, saved_text.size(), ",\"savedText\":");
    json_write_string(out, saved_text);
    out += '}';
    return out;
}

std::string saved_tab_content_on_disk_json()
{
    // The record is the same for every such tab; only the id hashed into the file name keeps two
    // tabs' files apart.
    return "{\"textOnDisk\":true}";
}

std::string saved_tab_content_saved_on_disk_json(std::string_view text)
{
    return text_content_json(text, 0, ",\"savedTextOnDisk\":true}");
}

JsonRead<SavedTabMetadata> read_saved_tab_metadata(Json const& value, JsonSource source)
{
    static JsonRecordSpec const spec { "struct SavedTabMetadata",
        { { "id" }, { "path" }, { "title" }, { "contentFile" }, { "lineEnding" }, { "savedLineEnding" }, { "encoding" },
            { "savedEncoding" }, { "lightweightMode" }, { "scrollTop" }, { "scrollLeft" }, { "selectionStart" }, { "selectionEnd" },
            { "diskFingerprint" } } };
    return read_json_record_as<SavedTabMetadata>(value, source, spec, [&](SavedTabMetadata& out, size_t field, Json const& item) -> Result<void, JsonError> {
        // Fields are matched by key here, because all but contentFile belong to the shared
        // TabFields and are read by name.
        auto key = spec.fields[field].key;
        if (key == "contentFile")
            return json_assign(out.content_file, read_json_text(item, source));
        // The result is dereferenced without a test, so a key added to the list must be handled
        // above or be known to read_tab_field.
        return *read_tab_field(out, key, item, source);
    });
}

JsonRead<SavedSessionManifest> read_saved_session_manifest(Json const& value, JsonSource source)
{
    static JsonRecordSpec const spec { "struct SavedSessionManifest", { { "openPaths" }, { "activePath" }, { "tabs" }, { "activeTabId" } } };
    auto optional_text = [&](Json const& item, std::optional<std::string>& field) {
        return json_assign(field, read_json_optional<std::string>(item, source, read_json_text));
    };
    return read_json_record_as<SavedSessionManifest>(value, source, spec, [&](SavedSessionManifest& out, size_t field, Json const& item) -> Result<void, JsonError> {
        // The cases are positions in the key list above: reordering the keys means renumbering the
        // cases. The default is position 3, activeTabId.
        switch (field) {
        case 0:
            return json_assign(out.open_paths, read_json_list<std::string>(item, source, read_json_text));
        case 1:
            return optional_text(item, out.active_path);
        case 2:
            return json_assign(out.tabs, read_json_list<SavedTabMetadata>(item, source, read_saved_tab_metadata));
        default:
            return optional_text(item, out.active_tab_id);
        }
    });
}

JsonRead<SavedTabContent> read_saved_tab_content(Json const& value, JsonSource source)
{
    static JsonRecordSpec const spec { "struct SavedTabContent", { { "text" }, { "savedText" }, { "savedTextIsText" }, { "textOnDisk" }, { "savedTextOnDisk" } } };
    return read_json_record_as<SavedTabContent>(value, source, spec, [&](SavedTabContent& out, size_t field, Json const& item) -> Result<void, JsonError> {
        if (field == 2)
            return json_assign(out.saved_text_is_text, read_json_bool(item, source));
        if (field == 3)
            return json_assign(out.text_on_disk, read_json_bool(item, source));
        if (field == 4)
            return json_assign(out.saved_text_on_disk, read_json_bool(item, source));
        // Only positions 0 and 1 get this far, the two texts.
        return json_assign(field == 0 ? out.text : out.saved_text, read_json_text(item, source));
    });
}

JsonRead<SavedSessionManifest> read_session_manifest_json(std::string_view text)
{
    return read_stored_record(text, read_saved_session_manifest);
}

// The flags come back as stored and no text is filled in for them. With savedTextIsText set,
// saved_text is not a copy of text, so callers must look at the flags before using either text.
JsonRead<SavedTabContent> read_saved_tab_content_json(std::string_view text)
{
    return read_stored_record(text, read_saved_tab_content);
}

}
