#include <host/WindowFit.h>

#include <gtest/gtest.h>

using pavix::host::fit_on_screen;
using pavix::host::WindowRect;

TEST(WindowFit, KeepsANewWindowOnTheWorkArea)
{
    WindowRect const area { 0, 30, 1600, 1170 };
    struct Case {
        WindowRect window;
        int min_width;
        int min_height;
        WindowRect expected;
    };
    Case const cases[] = {
        // Inside already: unchanged.
        { { 100, 100, 800, 600 }, 420, 420, { 100, 100, 800, 600 } },
        // Past the right and bottom edges: moved back.
        { { 1400, 1000, 800, 600 }, 420, 420, { 800, 600, 800, 600 } },
        // Exactly at the far edge: unchanged.
        { { 800, 600, 800, 600 }, 420, 420, { 800, 600, 800, 600 } },
        // Above and left of the area: moved onto it.
        { { -50, 0, 800, 600 }, 420, 420, { 0, 30, 800, 600 } },
        // Larger than the area: shrunk to it.
        { { 300, 300, 2000, 1500 }, 420, 420, { 0, 30, 1600, 1170 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(fit_on_screen(c.window, area, c.min_width, c.min_height), c.expected) << c.window.x << "," << c.window.y;

    // The minimum wins over a smaller area; the window then starts at the area's start.
    WindowRect const small { 0, 0, 500, 300 };
    EXPECT_EQ(fit_on_screen({ 200, 100, 640, 420 }, small, 420, 420), (WindowRect { 0, 0, 500, 420 }));
    // An unknown area changes nothing.
    EXPECT_EQ(fit_on_screen({ 5000, 5000, 640, 420 }, { 0, 0, 0, 0 }, 420, 420), (WindowRect { 5000, 5000, 640, 420 }));
}
