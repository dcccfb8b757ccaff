// Files dragged onto a window reach its page as drag events carrying their
// paths; the web view never sees such a drag, so a dropped file can never
// navigate it. Other drags (text inside the page) stay the web view's.
#include "GtkAppInternal.h"

namespace pavix::host {

namespace {

GdkAtom uri_list_atom()
{
    return gdk_atom_intern_static_string("text/uri-list");
}

// Looks at the offered formats alone, which are known before any data has been fetched, so it can
// decide at the first motion.
bool carries_files(GdkDragContext* context)
{
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list_atom())
            return true;
    }
    return false;
}

// Builds the payload from the state kept in `window.drag`. GTK gives logical pixels and the page
// gets physical ones: x = 100 at scale 2 is sent as 200. `paths` is empty when none of the dragged
// addresses was a local file.
Json drag_payload(GtkWindowEntry& window)
{
    Json paths = Json::array();
    for (auto const& path : window.drag.paths)
        paths.push(Json(path));
    int scale = window.app->scale_of(window);
    Json position = Json::object();
    position.set("x", window.drag.x * scale);
    position.set("y", window.drag.y * scale);
    Json payload = Json::object();
    payload.set("paths", std::move(paths));
    payload.set("position", std::move(position));
    return payload;
}

// The event goes out before the state is cleared, because the payload is read from that state. The
// drop is reported as successful without asking the source to delete its files.
void finish_drop(GtkWindowEntry& window, GdkDragContext* context, guint time)
{
    window.app->emit_to_window(window, "drag-drop", drag_payload(window));
    gtk_drag_finish(context, TRUE, FALSE, time);
    window.drag = {};
}

extern "C" {

// The first motion asks for the file list, and later ones send "drag-over" once the list is there;
// motions in between just record the position. Returning FALSE for a drag without files leaves it
// to the web view.
gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& window = *static_cast<GtkWindowEntry*>(data);
    if (!carries_files(context))
        return FALSE;
    window.drag.x = x;
    window.drag.y = y;
    // The pointer is back over the view, so a leave still waiting in the idle callback no longer
    // counts.
    window.drag.leave_pending = false;
    if (!window.drag.requested) {
        // Set before asking, because on_drag_data_received ignores data while this flag is unset.
        window.drag.requested = true;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    } else if (window.drag.have_paths) {
        window.app->emit_to_window(window, "drag-over", drag_payload(window));
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

// Receives the list asked for by on_drag_motion or on_drag_drop. Data that arrives without such a
// request belongs to the web view and is left alone.
void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint, guint time,
    gpointer data)
{
    auto& window = *static_cast<GtkWindowEntry*>(data);
    if (!window.drag.requested)
        return;
    // Keeps the web view's own handler, which would run after this one, from taking the files.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    window.drag.paths.clear();
    // May be null when the data holds no addresses; the loop and g_strfreev both accept that, and
    // the drag goes on with no paths.
    gchar** uris = gtk_selection_data_get_uris(selection);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        // Addresses that are not local files, such as an http link, give null here and are left
        // out.
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            window.drag.paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    window.drag.have_paths = true;
    // The page hears "drag-enter" once for each drag, and only when the paths are known.
    if (!window.drag.entered) {
        window.drag.entered = true;
        window.app->emit_to_window(window, "drag-enter", drag_payload(window));
    }
    // The drop came before the list did, so it is completed here.
    if (window.drag.drop_pending)
        finish_drop(window, context, time);
    (void)x;
    (void)y;
}

// Finishes at once when the paths are known. Otherwise it marks the drop as pending and lets
// on_drag_data_received finish it, asking for the list first if no motion has done so.
gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& window = *static_cast<GtkWindowEntry*>(data);
    if (!carries_files(context))
        return FALSE;
    window.drag.x = x;
    window.drag.y = y;
    window.drag.leave_pending = false;
    if (window.drag.have_paths) {
        finish_drop(window, context, time);
    } else {
        window.drag.drop_pending = true;
        if (!window.drag.requested) {
            window.drag.requested = true;
            gtk_drag_get_data(widget, context, uri_list_atom(), time);
        }
    }
    return TRUE;
}

// GTK sends a leave right before every drop; the leave only counts when no
// drop follows it in the same turn of the loop.
void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data)
{
    auto& window = *static_cast<GtkWindowEntry*>(data);
    if (!window.drag.requested)
        return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    window.drag.leave_pending = true;
    // The window may be destroyed before this runs, so the entry is looked up again by label
    // instead of being captured. The reference to the widget keeps the two data items readable
    // until then.
    g_idle_add(+[](gpointer data) -> gboolean {
        auto* app = static_cast<GtkApp::Impl*>(g_object_get_data(G_OBJECT(data), "pavix-app"));
        auto const* label = static_cast<char const*>(g_object_get_data(G_OBJECT(data), "pavix-label"));
        if (app && label) {
            // A new motion clears `leave_pending`, a finished drop resets the whole state, and a
            // drop waiting for its data sets `drop_pending`; in these three cases the leave is
            // dropped.
            if (auto* entry = app->find(label); entry && entry->drag.leave_pending && !entry->drag.drop_pending) {
                entry->drag = {};
                app->emit_to_window(*entry, "drag-leave", Json::object());
            }
        }
        g_object_unref(data);
        return G_SOURCE_REMOVE;
    }, g_object_ref(widget));
}
}

}

// Attaches the app and the label to the view for the idle callback in on_drag_leave. The handlers
// connected here take the entry itself, so it must outlive the view's signals.
void GtkApp::Impl::connect_drag_and_drop(GtkWindowEntry& window)
{
    auto* view = GTK_WIDGET(window.view);
    g_object_set_data(G_OBJECT(view), "pavix-app", this);
    // The label is copied, since the entry may be gone before the view; the copy is freed together
    // with the view.
    g_object_set_data_full(G_OBJECT(view), "pavix-label", g_strdup(window.label.c_str()), g_free);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), &window);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &window);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &window);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), &window);
}

}
