// The GTK backend's framework commands (windows, web views, dialogs), once
// the bridge has checked the capability for the calling window.
#include "GtkAppInternal.h"

#include <host/Dispatcher.h>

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

Result<int> required_coordinate(Json const& args, std::string_view key, std::string_view command)
{
    auto number = json_number(args, key);
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e7)
        return Error { "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected a number" };
    return static_cast<int>(std::lround(*number));
}

}

void GtkApp::Impl::run_framework_command(std::string const& caller_label, std::string const& command, Json const& args, FrameworkDone done)
{
    auto* caller = find(caller_label);
    // Window commands name their window with `label`, the caller by default.
    auto target_label = json_text(args, "label").value_or(caller_label);
    auto* target = find(target_label);
    auto with_window = [&](auto operation) {
        if (!target) {
            done(Error { "window not found: " + target_label });
            return;
        }
        done(operation(*target));
    };
    auto gdk_window_of = [](GtkWindowEntry& window) { return gtk_widget_get_window(GTK_WIDGET(window.window)); };

    if (command == "window|get_all_windows") {
        Json labels = Json::array();
        for (auto const& [label, window] : windows)
            labels.push(Json(label));
        return done(labels);
    }
    if (command == "window|title")
        return with_window([](GtkWindowEntry& window) -> Result<Json> { return Json(std::string(gtk_window_get_title(window.window) ?: "")); });
    if (command == "window|scale_factor")
        return with_window([&](GtkWindowEntry& window) -> Result<Json> { return Json(scale_of(window)); });
    if (command == "window|inner_size") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            int width = 0, height = 0;
            gtk_window_get_size(window.window, &width, &height);
            int scale = scale_of(window);
            return size_json(width * scale, height * scale);
        });
    }
    if (command == "window|outer_size" || command == "window|outer_position") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            GdkRectangle frame {};
            if (auto* gdk_window = gdk_window_of(window))
                gdk_window_get_frame_extents(gdk_window, &frame);
            else
                gtk_window_get_size(window.window, &frame.width, &frame.height);
            int scale = scale_of(window);
            if (command == "window|outer_size")
                return size_json(frame.width * scale, frame.height * scale);
            return point_json(frame.x * scale, frame.y * scale);
        });
    }
    if (command == "window|inner_position") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            int x = 0, y = 0;
            if (auto* gdk_window = gdk_window_of(window))
                gdk_window_get_origin(gdk_window, &x, &y);
            int scale = scale_of(window);
            return point_json(x * scale, y * scale);
        });
    }
    if (command == "window|is_maximized")
        return with_window([](GtkWindowEntry& window) -> Result<Json> { return Json(gtk_window_is_maximized(window.window) != FALSE); });
    if (command == "window|is_minimized") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            auto* gdk_window = gdk_window_of(window);
            return Json(gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0);
        });
    }
    if (command == "window|is_focused")
        return with_window([](GtkWindowEntry& window) -> Result<Json> { return Json(gtk_window_is_active(window.window) != FALSE); });
    if (command == "window|is_visible")
        return with_window([](GtkWindowEntry& window) -> Result<Json> { return Json(gtk_widget_get_visible(GTK_WIDGET(window.window)) != FALSE); });
    if (command == "window|is_resizable")
        return with_window([](GtkWindowEntry& window) -> Result<Json> { return Json(gtk_window_get_resizable(window.window) != FALSE); });
    if (command == "window|is_decorated")
        return with_window([](GtkWindowEntry& window) -> Result<Json> { return Json(gtk_window_get_decorated(window.window) != FALSE); });
    if (command == "window|cursor_position") {
        auto* display = gdk_display_get_default();
        auto* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        int scale = target ? scale_of(*target) : 1;
        return done(point_json(x * scale, y * scale));
    }
    if (command == "window|set_position") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            int x = TRY(required_coordinate(args, "x", command));
            int y = TRY(required_coordinate(args, "y", command));
            if (json_flag(args, "physical").value_or(false)) {
                int scale = scale_of(window);
                x /= scale;
                y /= scale;
            }
            gtk_window_move(window.window, x, y);
            return Json();
        });
    }
    if (command == "window|set_focus") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            TRY(app.set_focus(window.label));
            return Json();
        });
    }
    if (command == "window|close") {
        return with_window([](GtkWindowEntry& window) -> Result<Json> {
            // Closed from the main loop, after this answer has gone out.
            auto* widget = GTK_WIDGET(g_object_ref(window.window));
            g_idle_add(+[](gpointer data) -> gboolean {
                gtk_widget_destroy(GTK_WIDGET(data));
                g_object_unref(data);
                return G_SOURCE_REMOVE;
            }, widget);
            return Json();
        });
    }
    if (command == "window|hold_close") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            window.hold_close = json_flag(args, "hold").value_or(false);
            return Json();
        });
    }
    if (command == "window|internal_toggle_maximize") {
        return with_window([](GtkWindowEntry& window) -> Result<Json> {
            if (gtk_window_is_maximized(window.window))
                gtk_window_unmaximize(window.window);
            else
                gtk_window_maximize(window.window);
            return Json();
        });
    }
    if (command == "window|set_ignore_cursor_events") {
        return with_window([&](GtkWindowEntry& window) -> Result<Json> {
            bool ignore = json_flag(args, "ignore").value_or(false);
            window.ignore_cursor_events = ignore;
            if (auto* gdk_window = gdk_window_of(window)) {
                if (ignore) {
                    cairo_region_t* empty = cairo_region_create();
                    gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
                    cairo_region_destroy(empty);
                } else {
                    gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
                }
            }
            return Json();
        });
    }

    if (command == "webview|create_webview_window") {
        WindowSpec spec;
        auto label = required_text(args, "label", command);
        if (label.is_error())
            return done(label.release_error());
        spec.label = label.value();
        spec.url = json_text(args, "url").value_or("index.html");
        spec.title = json_text(args, "title").value_or(APP_NAME);
        auto dimension = [&](char const* key, int fallback) {
            auto value = json_number(args, key);
            return value && std::isfinite(*value) && *value >= 1 && *value <= 100000 ? static_cast<int>(std::lround(*value)) : fallback;
        };
        spec.width = dimension("width", 800);
        spec.height = dimension("height", 600);
        auto x = json_number(args, "x");
        auto y = json_number(args, "y");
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
        auto created = create_window(spec);
        if (created.is_error())
            return done(created.release_error());
        return done(Json());
    }

    if (command == "dialog|open")
        return open_dialog(caller, args, std::move(done));
    if (command == "dialog|save")
        return save_dialog(caller, args, std::move(done));
    if (command == "dialog|message")
        return message_dialog(caller, args, std::move(done));

    // Allowed by the capability but not provided by this host.
    done(Error { Dispatcher::not_found_text(command) });
}

}
