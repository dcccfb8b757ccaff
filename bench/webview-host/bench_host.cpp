// A minimal WebKitGTK host for benchmarks: one window, one web view made as
// the editor makes its own (the same settings, the same X11 backend), and
// WebKit automation when started with --automation, so WebKitWebDriver can
// load any page into the engine the editor runs in.
//   pavix-bench-host [--automation] [--geometry=WxH] [URL]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Host {
    WebKitWebView* view { nullptr };
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data)
{
    return static_cast<Host*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "pavix-bench-host");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

bool parse_geometry(char const* text, int& width, int& height)
{
    return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

}

int main(int argc, char** argv)
{
    bool automation = false;
    int width = 1000;
    int height = 700;
    char const* url = "about:blank";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--automation") == 0)
            automation = true;
        else if (std::strncmp(argv[i], "--geometry=", 11) == 0) {
            if (!parse_geometry(argv[i] + 11, width, height)) {
                std::fprintf(stderr, "pavix-bench-host: bad geometry %s (expected WxH)\n", argv[i] + 11);
                return 2;
            }
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "pavix-bench-host: unknown option %s\n", argv[i]);
            return 2;
        } else
            url = argv[i];
    }

    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "pavix-bench-host: no display\n");
        return 1;
    }

    Host host;
    // One GPU painting thread, as the editor's web process has.
    g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "1", FALSE);
    auto* context = webkit_web_context_new();
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &host);
    }
    host.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    // The editor's own view changes only this from WebKit's defaults.
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(host.view), FALSE);

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "pavix-bench-host");
    gtk_window_set_default_size(window, width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(host.view));
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
    gtk_widget_show_all(GTK_WIDGET(window));
    webkit_web_view_load_uri(host.view, url);
    gtk_main();
    g_object_unref(context);
    return 0;
}
