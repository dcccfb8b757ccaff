#pragma once

// editor-state.json: the window geometry, the workspace and (for older
// files) the tabs, read and written whole.

#include "StateRecords.h"

#include <base/Result.h>

#include <mutex>

namespace pavix::host {
class App;
}

namespace pavix {

inline constexpr uint32_t SMALLEST_WINDOW_WIDTH = 640;
inline constexpr uint32_t SMALLEST_WINDOW_HEIGHT = 420;
inline constexpr int32_t WINDOW_POSITION_LIMIT = 29999;
inline constexpr uint32_t SMALLEST_SIDEBAR_WIDTH = 180;
inline constexpr uint32_t LARGEST_SIDEBAR_WIDTH = 520;

// Whether a stored window coordinate lies in -29999..29999.
constexpr bool window_position_in_range(int32_t coordinate)
{
    return coordinate >= -WINDOW_POSITION_LIMIT && coordinate <= WINDOW_POSITION_LIMIT;
}

// The stored state; the empty record when nothing readable is stored.
SavedAppState load_app_state(host::App& app);

// Stores `state`, with no tabs once the session store has its manifest.
Result<void> save_app_state(host::App& app, SavedAppState const& state);

// Serializes the load-change-save of the two commands below.
std::mutex& state_file_lock();

struct WindowGeometry {
    uint32_t width { 0 };
    uint32_t height { 0 };
    int32_t x { 0 };
    int32_t y { 0 };
    bool maximized { false };
};

// The page's report of the main window; a maximized window keeps the size
// and place it had before.
Result<void> save_window_geometry(host::App& app, WindowGeometry const& geometry);

// The folder of the folder tree (kept only when it is a folder) and the
// sidebar width (clamped to 180..520).
Result<void> save_workspace_state(host::App& app, std::optional<std::string> const& workspace_path, uint32_t sidebar_width);

}
