/* A window that offers files by drag and drop, for the end-to-end suite:
 *   pavix-e2e-drag-source X Y FILE...
 * It shows a 120x120 window at X,Y, prints "ready" once mapped, and gives
 * the files as a text/uri-list to whatever they are dropped on. */
#include <gtk/gtk.h>
#include <stdio.h>

static char** uris;

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info, guint time, gpointer user)
{
    gtk_selection_data_set_uris(data, uris);
}

static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer user)
{
    printf("ready\n");
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv)
{
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);
    if (argc < 4) {
        fprintf(stderr, "usage: %s X Y FILE...\n", argv[0]);
        return 2;
    }
    uris = g_new0(char*, argc - 2);
    for (int i = 3; i < argc; i++)
        uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkTargetEntry target = { "text/uri-list", 0, 0 };
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
