#pragma once

// The records of the tab session store: the manifest with one entry per tab,
// and one content file per tab with its two texts.

#include "StateRecords.h"

namespace pavix {

// One stored tab without its texts, naming the file in `tabs` that holds them.
struct SavedTabMetadata : TabFields {
    std::string content_file;
};

struct SavedSessionManifest {
    std::vector<std::string> open_paths;
    std::optional<std::string> active_path;
    std::vector<SavedTabMetadata> tabs;
    std::optional<std::string> active_tab_id;
};

// A content file holds `text` and `savedText`, or, when the saved text is
// the text itself, `text` and `"savedTextIsText": true` (the text once).
// Both forms read; a file with `text` alone has an empty saved text. A tab
// whose text is its file's, unchanged, holds `"textOnDisk": true` alone; one
// whose saved text is its file's holds `text` and `"savedTextOnDisk": true`.
struct SavedTabContent {
    std::string text;
    std::string saved_text;
    bool saved_text_is_text { false };
    bool text_on_disk { false };
    bool saved_text_on_disk { false };
};

Json saved_tab_metadata_to_json(SavedTabMetadata const& entry);
Json saved_session_manifest_to_json(SavedSessionManifest const& manifest);
// The content record's text, built straight from the two texts, which may be
// large: the file holds it and the file's name is derived from it. A saved
// text equal to the text is written as the flag alone.
std::string saved_tab_content_to_json(std::string_view text, std::string_view saved_text);
// The content record of a tab whose text is its file's.
std::string saved_tab_content_on_disk_json();
// The content record of a tab whose saved text is its file's: the text alone.
std::string saved_tab_content_saved_on_disk_json(std::string_view text);

JsonRead<SavedTabMetadata> read_saved_tab_metadata(Json const& value, JsonSource source);
JsonRead<SavedSessionManifest> read_saved_session_manifest(Json const& value, JsonSource source);
JsonRead<SavedTabContent> read_saved_tab_content(Json const& value, JsonSource source);

// Stored files' whole texts.
JsonRead<SavedSessionManifest> read_session_manifest_json(std::string_view text);
JsonRead<SavedTabContent> read_saved_tab_content_json(std::string_view text);

}
