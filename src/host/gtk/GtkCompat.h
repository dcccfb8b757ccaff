#pragma once

// GTK 3 / WebKitGTK 4.1 specifics kept in one place.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace pavix::host::gtk_compat {

// A JSC value as UTF-8 text ("" for undefined and null).
inline std::string value_text(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return {};
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// A property of a message object; 4.1 hands script messages over as JSCValue.
inline JSCValue* property(JSCValue* object, char const* name)
{
    if (!object || !jsc_value_is_object(object))
        return nullptr;
    return jsc_value_object_get_property(object, name);
}

// The scale factor GTK 3 applies to a widget (integer on X11).
inline int scale_factor(GtkWidget* widget)
{
    int scale = widget ? gtk_widget_get_scale_factor(widget) : 1;
    return scale > 0 ? scale : 1;
}

// gtk_init_check prints its own complaint when no display opens; standard
// error is muted for the call so the caller's one line is all the user sees.
inline bool init_check_quietly(int* argc, char*** argv)
{
    int saved = ::dup(STDERR_FILENO);
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null_fd >= 0)
        ::dup2(null_fd, STDERR_FILENO);
    bool opened = gtk_init_check(argc, argv);
    if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    if (null_fd >= 0)
        ::close(null_fd);
    return opened;
}

// Raises and focuses a window with the X server's time: presenting with
// GDK_CURRENT_TIME looks like focus stealing to window managers that check.
inline void present(GtkWindow* window)
{
    auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    guint32 time = gdk_window && GDK_IS_X11_WINDOW(gdk_window) ? gdk_x11_get_server_time(gdk_window) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(window, time);
}

}
