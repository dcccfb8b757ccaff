// The GTK backend's framework commands (windows, web views, dialogs), added
// to the bridge's table; the bridge has checked the capability first.
#include "GtkAppInternal.h"

#include <host/ArgDecoder.h>

#include <cmath>

namespace pavix::host {

namespace {

Json size_json(int width, int height)
{
    Json out = Json::object();
    out.set("width", width);
    out.set("height", height);
    return out;
}

Json point_json(int x, int y)
{
    Json out = Json::object();
    out.set("x", x);
    out.set("y", y);
    return out;
}

// Refuses a missing number, NaN, infinity and anything beyond ten million either way, which keeps
// the cast to int within range. Halves round away from zero: 10.5 gives 11 and -10.5 gives -11.
Result<int> required_coordinate(Json const& args, std::string_view key, std::string_view command)
{
    auto number = json_number(args, key);
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e7)
        return Error { invalid_args_text(key, command, "expected a number") };
    return static_cast<int>(std::lround(*number));
}

// Null until the window has been realized, so callers need a fallback for a window that has not
// been shown yet.
GdkWindow* gdk_window_of(GtkWindowEntry& window)
{
    return gtk_widget_get_window(GTK_WIDGET(window.window));
}

using WindowOperation = std::function<Result<Json>(GtkWindowEntry&, FrameworkCall const&)>;

// A command on one window: the one named by `label`, the caller by default.
FrameworkFunction on_window(GtkApp::Impl& impl, WindowOperation operation)
{
    // The window is looked up at each call, so a label whose window has closed gives an error
    // instead of a stale entry. `impl` is held by reference and must outlive the table's
    // functions.
    return [&impl, operation = std::move(operation)](FrameworkCall const& call) -> Result<Json> {
        auto label = json_text(call.args, "label").value_or(call.window_label);
        auto* window = impl.find(label);
        if (!window)
            return Error { "window not found: " + label };
        return operation(*window, call);
    };
}

// A flag of one window read from GTK.
FrameworkFunction window_flag(GtkApp::Impl& impl, bool (*read)(GtkWindowEntry&))
{
    // Takes a plain function pointer, so the lambdas passed in must not capture anything.
    return on_window(impl, [read](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> { return Json(read(window)); });
}

// Measures the window with its frame, in physical pixels. Before the window is realized there is
// no frame to ask for: the size is then the inner one and the position is 0, 0.
Json outer_frame(GtkApp::Impl& impl, GtkWindowEntry& window, bool size)
{
    GdkRectangle frame {};
    if (auto* gdk_window = gdk_window_of(window))
        gdk_window_get_frame_extents(gdk_window, &frame);
    else
        gtk_window_get_size(window.window, &frame.width, &frame.height);
    int scale = impl.scale_of(window);
    return size ? size_json(frame.width * scale, frame.height * scale) : point_json(frame.x * scale, frame.y * scale);
}

// Registers the commands that only read state. The first registration that fails ends the function
// with its error, and the ones made before it stay in the table.
Result<void> add_window_queries(GtkApp::Impl& impl, FrameworkTable& table)
{
    TRY(table.add("window|get_all_windows", [&impl](FrameworkCall const&) -> Result<Json> {
        Json labels = Json::array();
        for (auto const& [label, window] : impl.windows)
            labels.push(Json(label));
        return labels;
    }));
    TRY(table.add("window|title", on_window(impl, [](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        // GTK returns null for a window without a title, which is reported as an empty string.
        return Json(std::string(gtk_window_get_title(window.window) ?: ""));
    })));
    TRY(table.add("window|scale_factor", on_window(impl, [&impl](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        return Json(impl.scale_of(window));
    })));
    TRY(table.add("window|inner_size", on_window(impl, [&impl](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        int width = 0, height = 0;
        // GTK works in logical pixels, so an inner size of 1000 x 720 at scale 2 is answered as
        // 2000 x 1440.
        gtk_window_get_size(window.window, &width, &height);
        int scale = impl.scale_of(window);
        return size_json(width * scale, height * scale);
    })));
    TRY(table.add("window|outer_size", on_window(impl, [&impl](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        return outer_frame(impl, window, true);
    })));
    TRY(table.add("window|outer_position", on_window(impl, [&impl](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        return outer_frame(impl, window, false);
    })));
    TRY(table.add("window|inner_position", on_window(impl, [&impl](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        int x = 0, y = 0;
        // The origin of the window's content, without the frame; it stays 0, 0 while the window is
        // not realized.
        if (auto* gdk_window = gdk_window_of(window))
            gdk_window_get_origin(gdk_window, &x, &y);
        int scale = impl.scale_of(window);
        return point_json(x * scale, y * scale);
    })));
    TRY(table.add("window|is_maximized", window_flag(impl, [](GtkWindowEntry& window) { return gtk_window_is_maximized(window.window) != FALSE; })));
    TRY(table.add("window|is_minimized", window_flag(impl, [](GtkWindowEntry& window) {
        auto* gdk_window = gdk_window_of(window);
        // A window that was never realized has no state to read and counts as not minimized.
        return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    })));
    TRY(table.add("window|is_focused", window_flag(impl, [](GtkWindowEntry& window) { return gtk_window_is_active(window.window) != FALSE; })));
    TRY(table.add("window|is_visible", window_flag(impl, [](GtkWindowEntry& window) { return gtk_widget_get_visible(GTK_WIDGET(window.window)) != FALSE; })));
    // Read from the entry and not from GTK: create_window fixes the size through equal minimum and
    // maximum hints and leaves GTK's own resizable flag set, so GTK would answer yes.
    TRY(table.add("window|is_resizable", window_flag(impl, [](GtkWindowEntry& window) { return window.resizable; })));
    TRY(table.add("window|is_decorated", window_flag(impl, [](GtkWindowEntry& window) { return gtk_window_get_decorated(window.window) != FALSE; })));
    // The pointer belongs to the display and not to a window, so an unknown label is no error
    // here; it merely means that the position is given at scale 1.
    TRY(table.add("window|cursor_position", [&impl](FrameworkCall const& call) -> Result<Json> {
        auto* display = gdk_display_get_default();
        auto* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        auto* target = impl.find(json_text(call.args, "label").value_or(call.window_label));
        int scale = target ? impl.scale_of(*target) : 1;
        return point_json(x * scale, y * scale);
    }));
    return {};
}

// Registers the commands that change a window, with the same rule for a failed registration as
// add_window_queries.
Result<void> add_window_operations(GtkApp::Impl& impl, FrameworkTable& table)
{
    TRY(table.add("window|set_position", on_window(impl, [&impl](GtkWindowEntry& window, FrameworkCall const& call) -> Result<Json> {
        int x = TRY(required_coordinate(call.args, "x", call.command));
        int y = TRY(required_coordinate(call.args, "y", call.command));
        // Physical coordinates are divided down to GTK's logical ones and lose the remainder: 301
        // at scale 2 becomes 150. Without the flag the numbers are taken as logical.
        if (json_flag(call.args, "physical").value_or(false)) {
            int scale = impl.scale_of(window);
            x /= scale;
            y /= scale;
        }
        gtk_window_move(window.window, x, y);
        return Json();
    })));
    TRY(table.add("window|set_focus", on_window(impl, [&impl](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        // Goes through the app's own set_focus, whose error becomes the error of this command.
        TRY(impl.app.set_focus(window.label));
        return Json();
    })));
    // Destroys the window directly, which raises no "delete-event". The page is therefore not
    // asked again, and a held close ends here once the page has made up its mind.
    TRY(table.add("window|close", on_window(impl, [](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        // Closed from the main loop, after this answer has gone out.
        auto* widget = GTK_WIDGET(g_object_ref(window.window));
        // The reference taken above keeps the object valid even when the window is destroyed by
        // another route before this runs.
        g_idle_add(+[](gpointer data) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(data));
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        }, widget);
        return Json();
    })));
    TRY(table.add("window|hold_close", on_window(impl, [](GtkWindowEntry& window, FrameworkCall const& call) -> Result<Json> {
        // on_delete reads this flag when the user closes the window. A call without `hold`
        // releases the close again.
        window.hold_close = json_flag(call.args, "hold").value_or(false);
        return Json();
    })));
    TRY(table.add("window|internal_toggle_maximize", on_window(impl, [](GtkWindowEntry& window, FrameworkCall const&) -> Result<Json> {
        if (gtk_window_is_maximized(window.window))
            gtk_window_unmaximize(window.window);
        else
            gtk_window_maximize(window.window);
        return Json();
    })));
    TRY(table.add("window|set_ignore_cursor_events", on_window(impl, [](GtkWindowEntry& window, FrameworkCall const& call) -> Result<Json> {
        bool ignore = json_flag(call.args, "ignore").value_or(false);
        window.ignore_cursor_events = ignore;
        if (auto* gdk_window = gdk_window_of(window)) {
            // An empty input region leaves no point of the window that takes the pointer, so
            // clicks fall through to whatever lies below. A null region gives the whole window its
            // input back.
            if (ignore) {
                cairo_region_t* empty = cairo_region_create();
                gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
                cairo_region_destroy(empty);
            } else {
                gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
            }
        }
        return Json();
    })));
    return {};
}

// Turns the arguments into a WindowSpec. Only `label` is required; other missing or unusable
// values take their defaults. Checks on the label's form, on duplicates and on the address are
// left to create_window.
Result<Json> create_webview_window(GtkApp::Impl& impl, FrameworkCall const& call)
{
    auto const& args = call.args;
    WindowSpec spec;
    spec.label = TRY(required_text(args, "label", call.command));
    spec.url = json_text(args, "url").value_or("index.html");
    spec.title = json_text(args, "title").value_or(APP_NAME);
    // Accepts 1 to 100000 and rounds it: 640.4 gives 640, while 0, NaN or a missing value gives
    // the fallback.
    auto dimension = [&](char const* key, int fallback) {
        auto value = json_number(args, key);
        return value && std::isfinite(*value) && *value >= 1 && *value <= 100000 ? static_cast<int>(std::lround(*value)) : fallback;
    };
    spec.width = dimension("width", 800);
    spec.height = dimension("height", 600);
    // An accepted value is at least 1, so a fallback of 0 can stand for no minimum at all.
    if (int min_width = dimension("minWidth", 0); min_width > 0)
        spec.min_width = min_width;
    if (int min_height = dimension("minHeight", 0); min_height > 0)
        spec.min_height = min_height;
    spec.keep_on_screen = json_flag(args, "keepOnScreen").value_or(false);
    auto x = json_number(args, "x");
    auto y = json_number(args, "y");
    // A position needs both numbers; with only one of them the window is placed as if none had
    // been given.
    if (x && y && std::isfinite(*x) && std::isfinite(*y)) {
        spec.x = static_cast<int>(std::lround(*x));
        spec.y = static_cast<int>(std::lround(*y));
    }
    spec.decorations = json_flag(args, "decorations").value_or(true);
    spec.always_on_top = json_flag(args, "alwaysOnTop").value_or(false);
    spec.skip_taskbar = json_flag(args, "skipTaskbar").value_or(false);
    spec.focus = json_flag(args, "focus").value_or(true);
    spec.visible = json_flag(args, "visible").value_or(true);
    spec.resizable = json_flag(args, "resizable").value_or(true);
    spec.transparent = json_flag(args, "transparent").value_or(false);
    TRY(impl.create_window(spec));
    return Json();
}

using DialogRunner = void (GtkApp::Impl::*)(GtkWindowEntry* parent, Json const& args, FrameworkDone done);

// A dialog modal to the calling window; it answers when the user has chosen.
FrameworkHandler dialog(GtkApp::Impl& impl, DialogRunner run)
{
    // The parent is looked up when the call arrives. If the calling window is already gone, the
    // dialog is shown without a parent.
    return [&impl, run](FrameworkCall const& call, FrameworkDone done) { (impl.*run)(impl.find(call.window_label), call.args, std::move(done)); };
}

}

// Registers everything this backend adds to the bridge's table. The functions capture `this`, so
// the table must not be used after Impl is gone. An error ends the registration and reaches the
// constructor, which keeps it as `start_error`.
Result<void> GtkApp::Impl::add_framework_commands(FrameworkTable& table)
{
    TRY(add_window_queries(*this, table));
    TRY(add_window_operations(*this, table));
    TRY(table.add("webview|create_webview_window", [this](FrameworkCall const& call) { return create_webview_window(*this, call); }));
    // Works on the calling window alone and takes no label. The answer is not given here:
    // await_paint gets `done` and calls it in its own time.
    TRY(table.add("window|await_paint", [this](FrameworkCall const& call, FrameworkDone done) {
        auto* window = find(call.window_label);
        if (!window)
            return done(Error { "window not found: " + call.window_label });
        await_paint(*window, call.args, call.command, std::move(done));
    }));
    // The dialog commands use the handler form with a `done` callback, because a native dialog
    // answers long after the call has returned.
    TRY(table.add("dialog|open", dialog(*this, &Impl::open_dialog)));
    TRY(table.add("dialog|save", dialog(*this, &Impl::save_dialog)));
    TRY(table.add("dialog|message", dialog(*this, &Impl::message_dialog)));
    return {};
}

}
