// window|await_paint, the page's paint fence. An inline command holds the
// main thread, and the window draws nothing until it ends; a state the page
// shows just before one (a busy dialog) must be on screen by then.
//
// Neither the page's animation frames nor a paint of the window tell when a
// frame of the page has reached the screen: the web process renders apart and
// hands its frames over later, and a paint may still draw an older one. So
// the page puts a witness colour at the top left pixel of its view together
// with the state to show, and the host answers once it reads that colour back
// from the X server, at the call and after each paint of the window. The web
// process hands over whole frames, so the frame with the witness holds the
// state; the read is a round trip, so the server has carried out all drawing
// before it, and the screen holds the frame.
#include "GtkAppInternal.h"

#include <host/ArgDecoder.h>

#include <cmath>
#include <cstdlib>

namespace pavix::host {

namespace {

// A window that never shows the witness (hidden meanwhile, or another window
// lies over its corner) is answered this long after the last call, so the
// page goes on.
constexpr guint PAINT_FENCE_LIMIT_MS = 3000;
// Slack per channel for displays of fewer than 8 bits per channel.
constexpr int COLOUR_SLACK = 8;

void answer_all(std::vector<PaintWait>& waiting)
{
    auto answers = std::exchange(waiting, {});
    for (auto& wait : answers)
        wait.done(Json());
}

void stop_watching(GtkWindowEntry& window)
{
    if (window.paint_limit != 0) {
        g_source_remove(window.paint_limit);
        window.paint_limit = 0;
    }
    if (window.paint_clock) {
        g_signal_handler_disconnect(window.paint_clock, window.paint_handler);
        g_object_unref(window.paint_clock);
        window.paint_clock = nullptr;
        window.paint_handler = 0;
    }
}

// The colour of the view's top left pixel as the X server has it.
std::optional<std::array<uint8_t, 3>> shown_witness(GtkWindowEntry const& window)
{
    auto* toplevel = GTK_WIDGET(window.window);
    auto* gdk_window = gtk_widget_get_window(toplevel);
    int x = 0, y = 0;
    if (!gdk_window || !gtk_widget_translate_coordinates(GTK_WIDGET(window.view), toplevel, 0, 0, &x, &y))
        return std::nullopt;
    // A read of a spot off the screen is an X error: it is trapped, not fatal.
    auto* display = gdk_window_get_display(gdk_window);
    bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11)
        gdk_x11_display_error_trap_push(display);
    auto* pixels = gdk_pixbuf_get_from_window(gdk_window, x, y, 1, 1);
    if (x11)
        gdk_x11_display_error_trap_pop_ignored(display);
    if (!pixels)
        return std::nullopt;
    auto const* data = gdk_pixbuf_read_pixels(pixels);
    std::array<uint8_t, 3> colour { data[0], data[1], data[2] };
    g_object_unref(pixels);
    return colour;
}

bool close_to(std::array<uint8_t, 3> const& a, std::array<uint8_t, 3> const& b)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > COLOUR_SLACK)
            return false;
    return true;
}

// Answers the waits whose witness the screen shows.
void check(GtkWindowEntry& window)
{
    if (window.paint_waiting.empty())
        return;
    auto shown = shown_witness(window);
    if (!shown)
        return;
    std::vector<PaintWait> seen;
    std::erase_if(window.paint_waiting, [&](PaintWait& wait) {
        if (!close_to(wait.colour, *shown))
            return false;
        seen.push_back(std::move(wait));
        return true;
    });
    if (window.paint_waiting.empty())
        stop_watching(window);
    // What the window drew goes out before the caller may hold it (the X read
    // flushed already; a Wayland commit waits for this).
    if (!seen.empty())
        gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window.window)));
    answer_all(seen);
}

void on_after_paint(GdkFrameClock*, gpointer data)
{
    check(*static_cast<GtkWindowEntry*>(data));
}

bool paints(GtkWindowEntry const& window)
{
    auto* widget = GTK_WIDGET(window.window);
    auto* gdk_window = gtk_widget_get_window(widget);
    if (!gtk_widget_get_mapped(widget) || !gdk_window)
        return false;
    return (gdk_window_get_state(gdk_window) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
}

Result<std::array<uint8_t, 3>> witness_colour(Json const& args, std::string const& command)
{
    std::array<uint8_t, 3> colour {};
    char const* keys[] = { "red", "green", "blue" };
    for (size_t i = 0; i < 3; ++i) {
        auto value = json_number(args, keys[i]);
        if (!value || !std::isfinite(*value) || *value < 0 || *value > 255 || *value != std::floor(*value))
            return Error { invalid_args_text(keys[i], command, "expected a whole number from 0 to 255") };
        colour[i] = static_cast<uint8_t>(*value);
    }
    return colour;
}

}

void GtkApp::Impl::await_paint(GtkWindowEntry& window, Json const& args, std::string const& command, FrameworkDone done)
{
    auto colour = witness_colour(args, command);
    if (colour.is_error())
        return done(colour.release_error());
    // A window that is not shown draws nothing: there is nothing to wait for.
    if (!paints(window))
        return done(Json());
    window.paint_waiting.push_back({ colour.release_value(), std::move(done) });
    if (!window.paint_clock) {
        window.paint_clock = GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(GTK_WIDGET(window.window))));
        window.paint_handler = g_signal_connect(window.paint_clock, "after-paint", G_CALLBACK(on_after_paint), &window);
    }
    if (window.paint_limit != 0)
        g_source_remove(window.paint_limit);
    window.paint_limit = g_timeout_add(PAINT_FENCE_LIMIT_MS, +[](gpointer data) -> gboolean {
        auto& window = *static_cast<GtkWindowEntry*>(data);
        window.paint_limit = 0;
        window.app->end_paint_fence(window);
        return G_SOURCE_REMOVE;
    }, &window);
    // The frame may be on screen already.
    check(window);
}

void GtkApp::Impl::end_paint_fence(GtkWindowEntry& window)
{
    stop_watching(window);
    answer_all(window.paint_waiting);
}

}
