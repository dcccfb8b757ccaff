#pragma once

// GTK 3 / WebKitGTK 4.1 specifics kept in one place.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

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

}
