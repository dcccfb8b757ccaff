#pragma once

// The records of the application state and of the page's tabs, with their
// one JSON form: compact, every key in declaration order, null for an absent
// value. The same text serves the stored files and the replies.

#include <base/JsonRecord.h>
#include <files/FileFingerprint.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavix {

// Written by the files subsystem's file_fingerprint_to_json.
using files::FileFingerprint;

// The fields a tab record and its session-manifest entry share.
struct TabFields {
    std::string id;
    std::optional<std::string> path;
    std::string title;
    std::string line_ending;
    std::string saved_line_ending;
    std::string encoding;
    std::string saved_encoding;
    bool lightweight_mode { false };
    double scroll_top { 0 };
    double scroll_left { 0 };
    uint64_t selection_start { 0 };
    uint64_t selection_end { 0 };
    std::optional<FileFingerprint> disk_fingerprint;
};

// One open tab with its texts, as the page keeps it.
struct SavedTabState : TabFields {
    std::string text;
    std::string saved_text;
    // The saved text is the text itself ("savedTextIsText"), which then
    // travels once: `saved_text` is not used.
    bool saved_text_is_text { false };
    // Only in a session save's arguments ("savedTextKept"): the saved text is
    // the one already stored for this tab, so it is not sent again.
    bool saved_text_kept { false };
    // The text is its file's, unchanged since `disk_fingerprint` ("textOnDisk"):
    // the store keeps no copy, `text` and `saved_text` are empty, and the
    // page reads the file when it restores the tab.
    bool text_on_disk { false };
    // The saved text is its file's, as of `disk_fingerprint`
    // ("savedTextOnDisk"): the store keeps no copy, `saved_text` is empty,
    // and the page reads the file when it restores the tab.
    bool saved_text_on_disk { false };
    // Only in a session save's arguments ("textStaged"): the text was sent
    // ahead in pieces (save_session_text_piece) and is this many bytes long;
    // `text` is empty.
    std::optional<uint64_t> text_staged;
};

// The tab's saved text, whichever form it came in (`text`: the tab's text,
// when it came apart from the record, staged in pieces).
inline std::string const& saved_text_of(SavedTabState const& tab, std::string const& text)
{
    return tab.saved_text_is_text ? text : tab.saved_text;
}

inline std::string const& saved_text_of(SavedTabState const& tab)
{
    return saved_text_of(tab, tab.text);
}

// The scroll and selection of one tab.
struct SavedTabViewState {
    std::string id;
    double scroll_top { 0 };
    double scroll_left { 0 };
    uint64_t selection_start { 0 };
    uint64_t selection_end { 0 };
};

struct SavedAppState {
    std::vector<std::string> open_paths;
    std::optional<std::string> active_path;
    std::vector<SavedTabState> session_tabs;
    std::optional<std::string> active_tab_id;
    std::optional<uint32_t> window_width;
    std::optional<uint32_t> window_height;
    std::optional<int32_t> window_x;
    std::optional<int32_t> window_y;
    std::optional<bool> window_maximized;
    std::optional<std::string> workspace_path;
    std::optional<uint32_t> sidebar_width;
};

Json saved_tab_state_to_json(SavedTabState const& tab);
Json saved_app_state_to_json(SavedAppState const& state);

JsonRead<FileFingerprint> read_file_fingerprint(Json const& value, JsonSource source);
JsonRead<SavedTabState> read_saved_tab_state(Json const& value, JsonSource source);
JsonRead<SavedTabViewState> read_saved_tab_view_state(Json const& value, JsonSource source);
JsonRead<SavedAppState> read_saved_app_state(Json const& value, JsonSource source);

// A stored file's whole text: white space may stand around the record,
// nothing else; any nesting depth is read without recursion.
JsonRead<SavedAppState> read_saved_app_state_json(std::string_view text);

// Parses a stored file's text for one of the record readers.
JsonRead<Json> parse_stored_json(std::string_view text);

// A stored file's whole text read as one record by `read`.
template<typename T>
JsonRead<T> read_stored_record(std::string_view text, JsonRead<T> (*read)(Json const&, JsonSource))
{
    auto parsed = parse_stored_json(text);
    if (parsed.is_error())
        return parsed.release_error();
    return read(parsed.value(), JsonSource::StoredText);
}

// Helpers for the records that hold tab fields.
void write_tab_head(Json& out, TabFields const& tab);
void write_tab_tail(Json& out, TabFields const& tab);
// Reads `value` into the shared tab field named `key`; none when `key` names
// no such field.
std::optional<Result<void, JsonError>> read_tab_field(TabFields& tab, std::string_view key, Json const& value, JsonSource source);

}
