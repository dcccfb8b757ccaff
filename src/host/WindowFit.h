#pragma once

#include <optional>

namespace pavix::host {

struct WindowRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    bool operator==(WindowRect const&) const = default;
};

// A new window kept on the work area: no wider or taller than the area (but
// never below its minimum size), and moved so that it starts on the area and
// ends inside it wherever its size lets it. Logical pixels.
WindowRect fit_on_screen(WindowRect window, WindowRect area, int min_width, int min_height);

}
