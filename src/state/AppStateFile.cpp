/*
 * Reads and writes the saved state as one whole record. A load that fails gives an empty record,
 * while a save hands its error to the caller. The two commands hold one lock while they load,
 * change their own fields and write everything back, so each keeps what the other stored. The lock
 * is a plain mutex, so code that holds it must not call either command.
 */
#include "AppStateFile.h"

#include "StateFolders.h"

#include <files/PathTests.h>

#include <algorithm>

namespace pavix {

SavedAppState load_app_state(host::App& app)
{
    auto path = app_state_file_path(app);
    if (path.is_error())
        return {};
    auto content = read_state_file(path.value());
    if (content.is_error() || !content.value())
        return {};
    auto state = read_saved_app_state_json(*content.value());
    if (state.is_error())
        return {};
    return state.release_value();
}

Result<void> save_app_state(host::App& app, SavedAppState const& state)
{
    auto path = TRY(app_state_file_path(app));
    // Once the session store has a manifest, the tabs live there alone. A
    // session folder that cannot be made leaves the tabs in the record.
    SavedAppState copy = state;
    if (auto session = session_folder_path(app); session.has_value() && entry_exists(session.value() / "manifest.json"))
        copy.session_tabs.clear();
    return replace_file_atomically(path, saved_app_state_to_json(copy).dump());
}

std::mutex& state_file_lock()
{
    static std::mutex lock;
    return lock;
}

Result<void> save_window_geometry(host::App& app, WindowGeometry const& geometry)
{
    std::lock_guard guard(state_file_lock());
    SavedAppState state = load_app_state(app);
    state.window_maximized = geometry.maximized;
    if (!geometry.maximized) {
        // Sizes are raised, not refused: 300 by 200 is stored as 640 by 420.
        state.window_width = std::max(geometry.width, SMALLEST_WINDOW_WIDTH);
        state.window_height = std::max(geometry.height, SMALLEST_WINDOW_HEIGHT);
        // The two coordinates are taken together or not at all: x 30000 with y 5 leaves both
        // stored values alone.
        if (window_position_in_range(geometry.x) && window_position_in_range(geometry.y)) {
            state.window_x = geometry.x;
            state.window_y = geometry.y;
        }
    }
    return save_app_state(app, state);
}

Result<void> save_workspace_state(host::App& app, std::optional<std::string> const& workspace_path, uint32_t sidebar_width)
{
    std::lock_guard guard(state_file_lock());
    SavedAppState state = load_app_state(app);
    // A path that is absent or not a folder clears the stored one.
    if (workspace_path && files::path_is_folder(*workspace_path))
        state.workspace_path = workspace_path;
    else
        state.workspace_path.reset();
    state.sidebar_width = std::clamp(sidebar_width, SMALLEST_SIDEBAR_WIDTH, LARGEST_SIDEBAR_WIDTH);
    return save_app_state(app, state);
}

}
