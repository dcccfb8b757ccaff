#pragma once

// What the page gets back at start: the state file's window and workspace
// values with the session store's tabs, after moving tabs that an older
// state file still holds into the store. And the view-state save, which
// changes only scroll positions, selections and what is active.

#include "SessionRecords.h"

#include <base/Result.h>

#include <filesystem>

namespace pavix::host {
class App;
}

namespace pavix {

// Never fails: whatever cannot be read is missing from the result.
SavedAppState assemble_saved_app_state(host::App& app);

// The entry joined with its content file, or none when the file is
// missing, unreadable or invalid, or the entry does not name a content file
// as the store forms them.
std::optional<SavedTabState> load_session_tab(std::filesystem::path const& session_folder, SavedTabMetadata const& entry);

std::vector<std::string> collect_session_tab_ids(std::vector<SavedTabState> const& tabs);

struct ViewStateInput {
    std::vector<SavedTabViewState> tabs;
    std::optional<std::string> active_path;
    std::optional<std::string> active_tab_id;
};

Result<void> save_open_file_session_view_state(host::App& app, ViewStateInput const& input);

}
