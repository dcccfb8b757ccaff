/*
 * Converts the editor's state records to JSON objects and back. Writing goes from the whole state
 * down to its tabs, and each tab is framed by a head and a tail that other records with tab fields
 * can use too. Reading parses a text once and hands the tree to a record reader, which pairs a
 * fixed list of keys with a lambda that stores one field at a time. Some lambdas pick the field by
 * its position in that list, so the list and their cases have to change together. Nothing is kept
 * between calls but those constant lists.
 */
#include "StateRecords.h"

namespace pavix {

namespace {

// The test is on the optional, not on its content: a window_x of 0 or a window_maximized of false
// is written as such, and just an absent value becomes null.
template<typename T>
Json optional_json(std::optional<T> const& value)
{
    return value ? Json(*value) : Json();
}

// Starting from Json::array() makes an empty list come out as an empty array instead of null.
Json text_list_json(std::vector<std::string> const& items)
{
    Json list = Json::array();
    for (auto const& item : items)
        list.push(Json(item));
    return list;
}

// Serves the selection offsets. The bound is the largest uint64_t, the full range of the fields it
// fills.
JsonRead<uint64_t> read_usize(Json const& value, JsonSource source)
{
    return read_json_unsigned(value, source, UINT64_MAX, "usize");
}

JsonRead<std::optional<std::string>> read_optional_text(Json const& value, JsonSource source)
{
    return read_json_optional<std::string>(value, source, read_json_text);
}

}

// Keys appear in declaration order, so this has to run before the caller sets keys of its own, and
// write_tab_tail after them.
void write_tab_head(Json& out, TabFields const& tab)
{
    out.set("id", tab.id);
    out.set("path", optional_json(tab.path));
    out.set("title", tab.title);
}

void write_tab_tail(Json& out, TabFields const& tab)
{
    out.set("lineEnding", tab.line_ending);
    out.set("savedLineEnding", tab.saved_line_ending);
    out.set("encoding", tab.encoding);
    out.set("savedEncoding", tab.saved_encoding);
    out.set("lightweightMode", tab.lightweight_mode);
    out.set("scrollTop", tab.scroll_top);
    out.set("scrollLeft", tab.scroll_left);
    out.set("selectionStart", tab.selection_start);
    out.set("selectionEnd", tab.selection_end);
    out.set("diskFingerprint", tab.disk_fingerprint ? files::file_fingerprint_to_json(*tab.disk_fingerprint) : Json());
}

// Exactly one of savedTextIsText, savedTextOnDisk and savedText is written, by the first flag that
// holds. With no flag set, text "abc" and saved text "ab" are both written out; with
// saved_text_is_text set, "abc" is written once beside the flag. saved_text_kept and text_staged
// are left out, since they belong to a save's arguments and not to a stored tab.
Json saved_tab_state_to_json(SavedTabState const& tab)
{
    Json out = Json::object();
    write_tab_head(out, tab);
    out.set("text", tab.text);
    // A saved text equal to the text is not written a second time.
    if (tab.saved_text_is_text || tab.text_on_disk)
        out.set("savedTextIsText", true);
    else if (tab.saved_text_on_disk)
        out.set("savedTextOnDisk", true);
    else
        out.set("savedText", tab.saved_text);
    // Joins the savedTextIsText already set above for such a tab. The two flags together say that
    // the empty text stands for the file's content, both as text and as saved text. A tab that had
    // just text_on_disk set therefore reads back with saved_text_is_text set as well.
    if (tab.text_on_disk)
        out.set("textOnDisk", true);
    write_tab_tail(out, tab);
    return out;
}

// No key is skipped: a default state gives two empty arrays, for openPaths and sessionTabs, and
// null for the other nine keys.
Json saved_app_state_to_json(SavedAppState const& state)
{
    Json out = Json::object();
    out.set("openPaths", text_list_json(state.open_paths));
    out.set("activePath", optional_json(state.active_path));
    Json tabs = Json::array();
    for (auto const& tab : state.session_tabs)
        tabs.push(saved_tab_state_to_json(tab));
    // Handed over by move, because the array can hold the whole texts of all tabs.
    out.set("sessionTabs", std::move(tabs));
    out.set("activeTabId", optional_json(state.active_tab_id));
    out.set("windowWidth", optional_json(state.window_width));
    out.set("windowHeight", optional_json(state.window_height));
    out.set("windowX", optional_json(state.window_x));
    out.set("windowY", optional_json(state.window_y));
    out.set("windowMaximized", optional_json(state.window_maximized));
    out.set("workspacePath", optional_json(state.workspace_path));
    out.set("sidebarWidth", optional_json(state.sidebar_width));
    return out;
}

JsonRead<FileFingerprint> read_file_fingerprint(Json const& value, JsonSource source)
{
    // Built on the first call and shared by later ones. The lambda below gets a position in this
    // list: 0 is length, and the one other position is modifiedMs.
    static JsonRecordSpec const spec { "struct FileFingerprint", { { "length", true }, { "modifiedMs" } }, true };
    return read_json_record_as<FileFingerprint>(value, source, spec, [&](FileFingerprint& out, size_t field, Json const& item) -> Result<void, JsonError> {
        if (field == 0)
            return json_assign(out.length, read_json_u64(item, source));
        return json_assign(out.modified_ms, read_json_optional<uint64_t>(item, source, read_json_u64));
    });
}

// The result has two layers. No outer value means that the key is not a shared one and nothing was
// touched; an outer value holds either success or the error of reading that field. A caller has to
// test the outer layer first unless it already knows that the key is a shared one.
std::optional<Result<void, JsonError>> read_tab_field(TabFields& tab, std::string_view key, Json const& value, JsonSource source)
{
    if (key == "id")
        return json_assign(tab.id, read_json_text(value, source));
    if (key == "path")
        return json_assign(tab.path, read_optional_text(value, source));
    if (key == "title")
        return json_assign(tab.title, read_json_text(value, source));
    if (key == "lineEnding")
        return json_assign(tab.line_ending, read_json_text(value, source));
    if (key == "savedLineEnding")
        return json_assign(tab.saved_line_ending, read_json_text(value, source));
    if (key == "encoding")
        return json_assign(tab.encoding, read_json_text(value, source));
    if (key == "savedEncoding")
        return json_assign(tab.saved_encoding, read_json_text(value, source));
    if (key == "lightweightMode")
        return json_assign(tab.lightweight_mode, read_json_bool(value, source));
    if (key == "scrollTop")
        return json_assign(tab.scroll_top, read_json_f64(value, source));
    if (key == "scrollLeft")
        return json_assign(tab.scroll_left, read_json_f64(value, source));
    if (key == "selectionStart")
        return json_assign(tab.selection_start, read_usize(value, source));
    if (key == "selectionEnd")
        return json_assign(tab.selection_end, read_usize(value, source));
    if (key == "diskFingerprint")
        return json_assign(tab.disk_fingerprint, read_json_optional<FileFingerprint>(value, source, read_file_fingerprint));
    return std::nullopt;
}

JsonRead<SavedTabState> read_saved_tab_state(Json const& value, JsonSource source)
{
    // The twenty keys are the thirteen that read_tab_field knows and the seven handled in the
    // lambda below.
    static JsonRecordSpec const spec { "struct SavedTabState",
        { { "id" }, { "path" }, { "title" }, { "text" }, { "savedText" }, { "lineEnding" }, { "savedLineEnding" }, { "encoding" },
            { "savedEncoding" }, { "lightweightMode" }, { "scrollTop" }, { "scrollLeft" }, { "selectionStart" }, { "selectionEnd" },
            { "diskFingerprint" }, { "savedTextIsText" }, { "savedTextKept" }, { "textOnDisk" }, { "savedTextOnDisk" }, { "textStaged" } } };
    return read_json_record_as<SavedTabState>(value, source, spec, [&](SavedTabState& out, size_t field, Json const& item) -> Result<void, JsonError> {
        // Goes by name and not by position, because the shared fields are passed on to
        // read_tab_field, which knows them by name.
        auto key = spec.fields[field].key;
        if (key == "text")
            return json_assign(out.text, read_json_text(item, source));
        if (key == "savedText")
            return json_assign(out.saved_text, read_json_text(item, source));
        if (key == "savedTextIsText")
            return json_assign(out.saved_text_is_text, read_json_bool(item, source));
        if (key == "savedTextKept")
            return json_assign(out.saved_text_kept, read_json_bool(item, source));
        if (key == "textOnDisk")
            return json_assign(out.text_on_disk, read_json_bool(item, source));
        if (key == "savedTextOnDisk")
            return json_assign(out.saved_text_on_disk, read_json_bool(item, source));
        if (key == "textStaged")
            return json_assign(out.text_staged, read_json_optional<uint64_t>(item, source, read_json_u64));
        // Dereferenced without a test, which holds because each key of the list that gets this far
        // is a shared one. A new key in the list needs a branch above or in read_tab_field, or
        // this would dereference an empty optional.
        return *read_tab_field(out, key, item, source);
    });
}

JsonRead<SavedTabViewState> read_saved_tab_view_state(Json const& value, JsonSource source)
{
    static JsonRecordSpec const spec { "struct SavedTabViewState",
        { { "id" }, { "scrollTop" }, { "scrollLeft" }, { "selectionStart" }, { "selectionEnd" } } };
    return read_json_record_as<SavedTabViewState>(value, source, spec, [&](SavedTabViewState& out, size_t field, Json const& item) -> Result<void, JsonError> {
        // The cases follow the order of the list above, and default stands for position 4,
        // selectionEnd. A key inserted in the middle shifts the positions after it.
        switch (field) {
        case 0:
            return json_assign(out.id, read_json_text(item, source));
        case 1:
            return json_assign(out.scroll_top, read_json_f64(item, source));
        case 2:
            return json_assign(out.scroll_left, read_json_f64(item, source));
        case 3:
            return json_assign(out.selection_start, read_usize(item, source));
        default:
            return json_assign(out.selection_end, read_usize(item, source));
        }
    });
}

JsonRead<SavedAppState> read_saved_app_state(Json const& value, JsonSource source)
{
    static JsonRecordSpec const spec { "struct SavedAppState",
        { { "openPaths" }, { "activePath" }, { "sessionTabs" }, { "activeTabId" }, { "windowWidth" }, { "windowHeight" }, { "windowX" },
            { "windowY" }, { "windowMaximized" }, { "workspacePath" }, { "sidebarWidth" } } };
    return read_json_record_as<SavedAppState>(value, source, spec, [&](SavedAppState& out, size_t field, Json const& item) -> Result<void, JsonError> {
        // Positions again follow the list above: 0 is openPaths, and default takes position 10,
        // sidebarWidth. A key appended to the list would land in default too until it gets a case
        // of its own.
        switch (field) {
        case 0:
            return json_assign(out.open_paths, read_json_list<std::string>(item, source, read_json_text));
        case 1:
            return json_assign(out.active_path, read_optional_text(item, source));
        case 2:
            return json_assign(out.session_tabs, read_json_list<SavedTabState>(item, source, read_saved_tab_state));
        case 3:
            return json_assign(out.active_tab_id, read_optional_text(item, source));
        case 4:
            return json_assign(out.window_width, read_json_optional<uint32_t>(item, source, read_json_u32));
        case 5:
            return json_assign(out.window_height, read_json_optional<uint32_t>(item, source, read_json_u32));
        case 6:
            // Positions are read as signed numbers, unlike the sizes: a window on a monitor to the
            // left of the main one can have a negative x.
            return json_assign(out.window_x, read_json_optional<int32_t>(item, source, read_json_i32));
        case 7:
            return json_assign(out.window_y, read_json_optional<int32_t>(item, source, read_json_i32));
        case 8:
            return json_assign(out.window_maximized, read_json_optional<bool>(item, source, read_json_bool));
        case 9:
            return json_assign(out.workspace_path, read_optional_text(item, source));
        default:
            return json_assign(out.sidebar_width, read_json_optional<uint32_t>(item, source, read_json_u32));
        }
    });
}

JsonRead<Json> parse_stored_json(std::string_view text)
{
    // No depth limit: the parser keeps its own stack, so a skipped value of
    // any depth costs no recursion.
    return json_parse(text, { 0 });
}

// Works in two steps: read_stored_record parses the text and returns a parse error at once,
// otherwise it passes the tree to read_saved_app_state, marked as stored text.
JsonRead<SavedAppState> read_saved_app_state_json(std::string_view text)
{
    return read_stored_record(text, read_saved_app_state);
}

}
