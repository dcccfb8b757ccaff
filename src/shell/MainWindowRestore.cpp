#include "MainWindowRestore.h"

#include <host/App.h>
#include <state/AppStateFile.h>

namespace pavix {

namespace {

constexpr char const* MAIN_WINDOW = "main";

}

// Sizes are physical pixels of the inner area and positions physical pixels
// of the outer frame; the host converts them for its toolkit. Every window
// call's failure is ignored so that start-up goes on.
void restore_main_window(host::App& app)
{
    SavedAppState state = load_app_state(app);

    if (state.window_width && state.window_height && app.has_window(MAIN_WINDOW))
        (void)app.set_inner_size(MAIN_WINDOW, *state.window_width, *state.window_height);

    if (state.window_x && state.window_y && app.has_window(MAIN_WINDOW)) {
        if (window_position_in_range(*state.window_x) && window_position_in_range(*state.window_y)) {
            (void)app.set_outer_position(MAIN_WINDOW, *state.window_x, *state.window_y);
        } else {
            // Forget the position so the next start does not centre again;
            // the rest of the record is written back as it was read.
            state.window_x.reset();
            state.window_y.reset();
            (void)save_app_state(app, state);
            (void)app.center(MAIN_WINDOW);
        }
        (void)app.unminimize(MAIN_WINDOW);
        (void)app.show(MAIN_WINDOW);
        (void)app.set_focus(MAIN_WINDOW);
    }

    if (state.window_maximized == true && app.has_window(MAIN_WINDOW))
        (void)app.maximize(MAIN_WINDOW);
}

}
