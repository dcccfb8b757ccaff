#pragma once

namespace pavix::host {
class App;
}

namespace pavix {

// The start-up hook: puts the main window back to its stored size, place and
// maximized state. Never fails.
void restore_main_window(host::App& app);

}
