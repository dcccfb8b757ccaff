#include "WindowFit.h"

#include <algorithm>

namespace pavix::host {

namespace {

// The start of a span of `length` on [area_start, area_start + area_length]:
// inside when it fits, else at the area's start.
int fit_start(int start, int length, int area_start, int area_length)
{
    int last = area_start + area_length - length;
    return last < area_start ? area_start : std::clamp(start, area_start, last);
}

}

WindowRect fit_on_screen(WindowRect window, WindowRect area, int min_width, int min_height)
{
    if (area.width <= 0 || area.height <= 0)
        return window;
    window.width = std::max(std::min(window.width, area.width), min_width);
    window.height = std::max(std::min(window.height, area.height), min_height);
    window.x = fit_start(window.x, window.width, area.x, area.width);
    window.y = fit_start(window.y, window.height, area.y, area.height);
    return window;
}

}
