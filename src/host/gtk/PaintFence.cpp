// window|await_paint, the page's paint fence. An inline command holds the
// main thread, and the window draws nothing until it ends; a state the page
// shows just before one (a busy dialog) must be on screen by then.
//
// The page calls the fence once the engine has rendered its change (it lets
// two animation frames pass first), so the web process has sent that frame
// ahead of the call on the same channel. The host then has the web view
// drawn again, and answers after the paint of the window's frame in which
// the view was drawn has ended and a round trip to the X server has made sure
// the server has carried out that drawing: the screen then holds the frame.
#include "GtkAppInternal.h"

namespace pavix::host {

namespace {

// A fence the window never paints for (it was hidden meanwhile) is answered
// after this long, so the page does not wait for ever.
constexpr guint PAINT_FENCE_LIMIT_MS = 5000;

void answer_all(std::vector<FrameworkDone>& waiting)
{
    auto answers = std::exchange(waiting, {});
    for (auto& done : answers)
        done(Json());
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

gboolean on_view_draw(GtkWidget*, cairo_t*, gpointer data)
{
    auto& window = *static_cast<GtkWindowEntry*>(data);
    for (auto& done : window.paint_waiting)
        window.paint_drawn.push_back(std::move(done));
    window.paint_waiting.clear();
    return FALSE;
}

void on_after_paint(GdkFrameClock*, gpointer data)
{
    auto& window = *static_cast<GtkWindowEntry*>(data);
    if (window.paint_drawn.empty())
        return;
    // The frame went to the X server as requests; the round trip returns once
    // it has carried them out.
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window.window)));
    answer_all(window.paint_drawn);
    if (window.paint_waiting.empty())
        stop_watching(window);
}

bool paints(GtkWindowEntry const& window)
{
    auto* widget = GTK_WIDGET(window.window);
    auto* gdk_window = gtk_widget_get_window(widget);
    if (!gtk_widget_get_mapped(widget) || !gdk_window)
        return false;
    return (gdk_window_get_state(gdk_window) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
}

}

void GtkApp::Impl::connect_paint_fence(GtkWindowEntry& window)
{
    g_signal_connect(window.view, "draw", G_CALLBACK(on_view_draw), &window);
}

void GtkApp::Impl::await_paint(GtkWindowEntry& window, FrameworkDone done)
{
    // A window that is not shown draws nothing: there is nothing to wait for.
    if (!paints(window))
        return done(Json());
    window.paint_waiting.push_back(std::move(done));
    if (!window.paint_clock) {
        window.paint_clock = GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(GTK_WIDGET(window.window))));
        window.paint_handler = g_signal_connect(window.paint_clock, "after-paint", G_CALLBACK(on_after_paint), &window);
    }
    if (window.paint_limit == 0) {
        window.paint_limit = g_timeout_add(PAINT_FENCE_LIMIT_MS, +[](gpointer data) -> gboolean {
            auto& window = *static_cast<GtkWindowEntry*>(data);
            window.paint_limit = 0;
            window.app->end_paint_fence(window);
            return G_SOURCE_REMOVE;
        }, &window);
    }
    gtk_widget_queue_draw(GTK_WIDGET(window.view));
}

void GtkApp::Impl::end_paint_fence(GtkWindowEntry& window)
{
    stop_watching(window);
    answer_all(window.paint_drawn);
    answer_all(window.paint_waiting);
}

}
