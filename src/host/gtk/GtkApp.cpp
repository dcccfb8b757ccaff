/*
 * Creates windows with WebKit views, serves their pages from the asset store and moves calls and
 * events between pages and the bridge. Signal handlers get a GtkWindowEntry as data and forward to
 * Impl, which owns the entries in `windows`. A page call runs from on_script_message through
 * handle_message to the bridge and returns through PendingReply; an event runs from emit_to_window
 * through the bridge to deliver. GTK belongs to the main thread, so work from other threads
 * arrives through post_to_main. open_display must succeed before a GtkApp is made, as its
 * constructor already uses GTK.
 */
#include "GtkAppInternal.h"

#include "BridgeScript.h"

#include <base/ErrorText.h>
#include <host/Dispatcher.h>
#include <host/WindowFit.h>

#include <glib-unix.h>

#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// Raw pixels, four bytes each, for a square of ICON_SIZE: 32 x 32 x 4 = 4096 bytes are read. The
// array must exist for the whole run, because the icon made from it does not copy the pixels.
extern "C" uint8_t const pavix_window_icon_rgba[];

namespace pavix::host {

namespace {

// A copy of Impl's main thread id for the deleter in on_script_message. It is set by the Impl
// constructor, before any page can send a message.
std::thread::id s_main_thread;

constexpr int ICON_SIZE = 32;

// Creates every missing folder of `path` with mode 0700.
void make_private_folders(std::filesystem::path const& path)
{
    std::filesystem::path current;
    for (auto const& part : path) {
        // For "/a/b" this makes "/", "/a" and "/a/b" in turn. The result of mkdir is not looked
        // at: for a folder that exists it just fails and leaves that folder's mode as it was.
        current /= part;
        ::mkdir(current.c_str(), 0700);
    }
}

// The page's address for a window: the app's own pages only, relative
// addresses taken from the site root.
Result<std::string> window_url(std::string const& url)
{
    // "index.html" and "/index.html" both become APP_ORIGIN followed by "/index.html", and an
    // empty address becomes the site root. A full address of the app is kept as it is.
    if (is_app_url(url))
        return url;
    // The prefixes are listed because such addresses need not contain "://", as in "about:blank";
    // without the test they would be taken for relative paths.
    if (url.find("://") != std::string::npos || url.rfind("about:", 0) == 0 || url.rfind("data:", 0) == 0
        || url.rfind("javascript:", 0) == 0 || url.rfind("file:", 0) == 0)
        return Error { "a window may only show the app's own pages, not " + url };
    std::string path = url;
    while (!path.empty() && path.front() == '/')
        path.erase(path.begin());
    return std::string(APP_ORIGIN) + "/" + path;
}

extern "C" {

// Entry point of every call from the relay. Returning TRUE tells WebKit that the message is
// handled and that the answer comes through the reply object, possibly much later.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    auto pending = std::shared_ptr<PendingReply>(new PendingReply(reply), [](PendingReply* p) {
        // Deleting a PendingReply may send an answer and releases a WebKit object, both of which
        // belong on the main thread. When the last handle is dropped on another thread, the
        // deletion is passed to the main loop.
        if (std::this_thread::get_id() == s_main_thread) {
            delete p;
            return;
        }
        g_idle_add(+[](gpointer d) -> gboolean {
            delete static_cast<PendingReply*>(d);
            return G_SOURCE_REMOVE;
        }, p);
    });
    window->app->handle_message(*window, value, std::move(pending));
    return TRUE;
}

// allow_navigation has already refused the decision when it returns false, so TRUE stops WebKit
// from handling it again. FALSE lets WebKit go on with its default, which is to load.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    return window->app->allow_navigation(decision, type) ? FALSE : TRUE;
}

// window.open and target=_blank links: refused.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr;
}

// The page closed itself with window.close(). The window is destroyed directly, so neither the
// close request event nor a held close comes into play.
void on_view_close(WebKitWebView*, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    gtk_widget_destroy(GTK_WIDGET(window->window));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    // A new document starts without listeners.
    if (event == WEBKIT_LOAD_COMMITTED) {
        auto* window = static_cast<GtkWindowEntry*>(data);
        window->app->page_reset(*window);
    }
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    return window->app->script_dialog(*window, dialog);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    window->app->page_ended(*window, reason);
}

// Raised for moves as well as resizes; track_geometry works out which it was. FALSE lets GTK do
// its own handling of the event.
gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    window->app->track_geometry(*window);
    return FALSE;
}

// Serves both focus signals; `in` tells gaining the focus from losing it.
gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    Json payload = Json::object();
    payload.set("focused", event->in != 0);
    window->app->emit_to_window(*window, "window-focus", payload);
    return FALSE;
}

// How long a held close waits for the page before the window goes anyway.
constexpr guint CLOSE_HOLD_MS = 2000;

// Tells the page that the user wants to close. When the close is not held, FALSE lets GTK destroy
// the window at once. When it is held, TRUE keeps the window, and either the page closes it with
// its own command or the timer does after 2000 ms.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    window->app->emit_to_window(*window, "window-close-requested", Json::object());
    if (!window->hold_close)
        return FALSE;
    // Further close requests send the event again but start no second timer, so clicking
    // repeatedly does not extend the wait.
    if (window->close_timeout == 0) {
        window->close_timeout = g_timeout_add(CLOSE_HOLD_MS, +[](gpointer data) -> gboolean {
            auto* window = static_cast<GtkWindowEntry*>(data);
            // Cleared before the window is destroyed, because on_destroy would otherwise try to
            // remove the timer that is running right now.
            window->close_timeout = 0;
            gtk_widget_destroy(GTK_WIDGET(window->window));
            return G_SOURCE_REMOVE;
        }, window);
    }
    return TRUE;
}

// All ways of closing a window end here. The timer goes first, since it holds a pointer to the
// entry; window_destroyed comes last, since it gives the entry up.
void on_destroy(GtkWidget*, gpointer data)
{
    auto* window = static_cast<GtkWindowEntry*>(data);
    if (window->close_timeout != 0) {
        g_source_remove(window->close_timeout);
        window->close_timeout = 0;
    }
    window->app->end_paint_fence(*window);
    window->app->window_destroyed(window);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    static_cast<GtkApp::Impl*>(data)->serve_scheme(request);
}

// An automation session drives the existing main window instead of getting a view of its own. Once
// that window is closed there is nothing to hand out.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data)
{
    auto* app = static_cast<GtkApp::Impl*>(data);
    auto* main = app->find("main");
    return main ? main->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, APP_NAME);
    webkit_application_info_set_version(info, PAVIX_VERSION_MAJOR, PAVIX_VERSION_MINOR, PAVIX_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// GLib calls this from the main loop and not from within the signal itself, so GTK may be used
// freely here.
gboolean on_stop_signal(gpointer data)
{
    auto* app = static_cast<GtkApp::Impl*>(data);
    g_printerr("pavix: stopping on a termination signal\n");
    // Closing the windows lets the web views end cleanly, so storage is written.
    std::vector<GtkWindow*> open;
    // The windows are copied first because destroying one removes its entry from `windows`, which
    // would upset a loop running over that map.
    for (auto& [label, window] : app->windows)
        open.push_back(window->window);
    for (auto* window : open)
        gtk_widget_destroy(GTK_WIDGET(window));
    // Covers the case where no window was left to end the loop. Quitting is only valid while a
    // main loop runs, hence the test.
    if (gtk_main_level() > 0)
        gtk_main_quit();
    // Keeps the source in place, since run() removes it by its id after the loop and that id must
    // still be known.
    return G_SOURCE_CONTINUE;
}
}

}

// The choice of backend has effect only before GTK opens the display, so it must come first. Only
// X11 is allowed, which means that opening fails where no X server can be reached.
bool open_display(int* argc, char*** argv)
{
    gdk_set_allowed_backends("x11");
    return gtk_compat::init_check_quietly(argc, argv);
}

// Takes its own reference, so the reply can outlive the signal that delivered it; the destructor
// gives it back.
PendingReply::PendingReply(WebKitScriptMessageReply* reply)
    : m_reply(webkit_script_message_reply_ref(reply))
{
}

// Rejects a call that nobody answered. Without this the page would wait for an answer that can no
// longer come.
PendingReply::~PendingReply()
{
    if (!m_answered)
        answer(false, json_quote("the call was dropped before it was answered"));
    webkit_script_message_reply_unref(m_reply);
}

// The first answer counts and later ones are ignored. A success with the JSON text 42 is sent as
// REPLY_MARK followed by "142": the 1 says that the call succeeded and the rest is the JSON.
void PendingReply::answer(bool ok, std::string const& json)
{
    if (m_answered)
        return;
    m_answered = true;
    // The answer is text, never a script value of this process (see
    // REPLY_MARK); JSON text never holds a raw NUL, so the C string carries it whole.
    std::string text = std::string(gtk::REPLY_MARK) + (ok ? "1" : "0") + json;
    webkit_script_message_reply_return_error_message(m_reply, text.c_str());
}

// A constructor cannot return an error, so a failure of the bridge or of its commands is kept in
// `start_error` and handed out by open_main_window. Until then `bridge` may be null, which the
// functions that can run without it test for.
GtkApp::Impl::Impl(GtkApp& app, Dispatcher& dispatcher, AssetStore& assets, GtkAppOptions options)
    : app(app)
    , dispatcher(dispatcher)
    , assets(assets)
    , options(options)
    , dialogs(app.settings().get_or("dialog.script", ""), app.settings().get_or("dialog.log", ""))
    , bench(bench_channel_enabled(app))
    , main_thread(std::this_thread::get_id())
{
    s_main_thread = main_thread;
    BridgeOptions bridge_options;
    bridge_options.bench = bench;
    // The bridge addresses windows by label. Looking the label up at delivery means that an event
    // for a window closed in the meantime is dropped.
    auto made = Bridge::create(
        app, dispatcher, FsScope::home_scope(app.home_dir()),
        [this](std::string const& label, std::string const& event, std::string const& payload_json) {
            if (auto* window = find(label))
                deliver(*window, event, payload_json);
        },
        bridge_options);
    if (made.is_error()) {
        start_error = made.release_error();
    } else {
        bridge = made.release_value();
        // Done before any window exists, so the first page already finds the whole table of
        // commands.
        if (auto added = add_framework_commands(bridge->framework_commands()); added.is_error())
            start_error = added.release_error();
    }
    // Eight bits per channel with alpha, and 32 x 4 = 128 bytes per row. No free function is given
    // because the pixels are static data.
    icon = gdk_pixbuf_new_from_data(pavix_window_icon_rgba, GDK_COLORSPACE_RGB, TRUE, 8, ICON_SIZE, ICON_SIZE, ICON_SIZE * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    create_context();
}

// Stops taking jobs first, then destroys the windows while the map and the bridge still exist,
// because on_destroy calls back into both. The context is released after the views that use it.
GtkApp::Impl::~Impl()
{
    taking_jobs = false;
    std::vector<GtkWindow*> open;
    for (auto& [label, window] : windows)
        open.push_back(window->window);
    // Works on a copy, as in on_stop_signal, because each destroy erases an entry from the map.
    for (auto* window : open)
        gtk_widget_destroy(GTK_WIDGET(window));
    if (context)
        g_object_unref(context);
    if (icon)
        g_object_unref(icon);
}

// Returns null for an unknown label. The pointer must not be kept across turns of the main loop,
// as the window may close in between; later work should keep the label and look it up again.
GtkWindowEntry* GtkApp::Impl::find(std::string_view label)
{
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
}

GtkWindowEntry const* GtkApp::Impl::find(std::string_view label) const
{
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
}

// The factor between GTK's logical pixels and physical ones. Sizes and positions are multiplied by
// it on the way out to callers and pages.
int GtkApp::Impl::scale_of(GtkWindowEntry const& window) const
{
    return gtk_compat::scale_factor(GTK_WIDGET(window.window));
}

// Runs once, at the end of the Impl constructor. The environment variable has to be set before the
// context exists, because the web processes inherit the environment when they are started.
void GtkApp::Impl::create_context()
{
    // One context for every window: one origin, one local storage, kept
    // under the application's data folder so it survives restarts.
    // The web process paints its tiles on one GPU painting thread. With two
    // (the engine's choice on more than four cores), the two threads inside the
    // software GL driver at once crash the web process now and then while a
    // long page paints many tiles. A value the user set is kept.
    g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "1", FALSE);
    auto base = app_data_dir() / "webview";
    // Made before the data manager gets the paths, so that newly created folders carry mode 0700
    // from the start.
    make_private_folders(base / "data");
    make_private_folders(base / "cache");
    auto* manager = webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(), "base-cache-directory",
        (base / "cache").c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);

    // Requests for this scheme from any window end up in serve_scheme, with Impl as their data.
    webkit_web_context_register_uri_scheme(context, "pavix", on_scheme_request, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    // Marks the scheme as secure, so pages get the web features reserved for secure origins; the
    // next call lets them fetch from it under the CORS rules, which are otherwise refused for
    // unknown schemes.
    webkit_security_manager_register_uri_scheme_as_secure(security, "pavix");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "pavix");

    if (options.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        // Raised when a driver connects. The handler then connects "create-web-view", through
        // which the driver receives the main window's view.
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
}

namespace {

// The spec's rectangle fitted to the work area of the monitor at its
// position (or the primary one). The frame is not known before the window is
// mapped, so the inner size stands for the outer one.
WindowRect fit_to_work_area(WindowSpec const& spec)
{
    // With no display or no monitor to fit to, this rectangle is returned unchanged.
    WindowRect wanted { spec.x.value_or(0), spec.y.value_or(0), spec.width, spec.height };
    auto* display = gdk_display_get_default();
    if (!display)
        return wanted;
    // The monitor at the position is used only when both coordinates are known. A display need not
    // have a primary monitor, which is why the first one is tried next.
    GdkMonitor* monitor = spec.x && spec.y ? gdk_display_get_monitor_at_point(display, *spec.x, *spec.y) : gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return wanted;
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    // The minimum sizes go along so that fitting can respect them; 1 stands for a minimum that was
    // not given.
    return fit_on_screen(wanted, { area.x, area.y, area.width, area.height }, spec.min_width.value_or(1), spec.min_height.value_or(1));
}

}

// Checks the label and the address before creating anything, so a refused window leaves no GTK
// object behind. Then come the content manager with its scripts, the view, the window and the
// signals; the entry enters the map, and only then does the page start to load.
Result<void> GtkApp::Impl::create_window(WindowSpec const& spec)
{
    if (!valid_name(spec.label))
        return Error { "window labels may hold only letters, digits, -, /, : and _, not \"" + spec.label + "\"" };
    if (find(spec.label))
        return Error { "a window with the label " + spec.label + " already exists" };
    auto url = TRY(window_url(spec.url));

    // The signal handlers keep the raw pointer. That works because moving the unique_ptr into
    // `windows` leaves the entry itself where it is on the heap.
    auto entry = std::make_unique<GtkWindowEntry>();
    entry->app = this;
    entry->label = spec.label;

    entry->content = webkit_user_content_manager_new();
    // Registered for the bridge world alone, so the handler is not visible to scripts in the
    // page's own world.
    webkit_user_content_manager_register_script_message_handler_with_reply(entry->content, gtk::BRIDGE_HANDLER, gtk::BRIDGE_WORLD);
    // The part after "::" picks out messages of this one handler and must match the name
    // registered above.
    g_signal_connect(entry->content, (std::string("script-message-with-reply-received::") + gtk::BRIDGE_HANDLER).c_str(),
        G_CALLBACK(on_script_message), entry.get());
    auto page_script = gtk::page_bridge_script(spec.label);
    // Injected when the document starts, so window.__PAVIX__ exists before the page's first script
    // runs. The relay below is injected at the same point but into the bridge world.
    auto* page = webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(entry->content, page);
    webkit_user_script_unref(page);
    auto relay = gtk::relay_script();
    auto* relay_script = webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, gtk::BRIDGE_WORLD, nullptr, nullptr);
    webkit_user_content_manager_add_script(entry->content, relay_script);
    webkit_user_script_unref(relay_script);

    // These properties can be set only while the view is being created, which is why it is built
    // with g_object_new.
    entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", entry->content,
        "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
    // The view holds its own reference, so `entry->content` stays valid for as long as the view
    // lives.
    g_object_unref(entry->content);
    auto* settings = webkit_web_view_get_settings(entry->view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (app.settings().get_or("webview.devtools", "") == "1")
        webkit_settings_set_enable_developer_extras(settings, TRUE);
    if (app.settings().get_or("webview.console", "") == "1")
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    g_signal_connect(entry->view, "decide-policy", G_CALLBACK(on_decide_policy), entry.get());
    g_signal_connect(entry->view, "create", G_CALLBACK(on_create), entry.get());
    g_signal_connect(entry->view, "close", G_CALLBACK(on_view_close), entry.get());
    g_signal_connect(entry->view, "load-changed", G_CALLBACK(on_load_changed), entry.get());
    g_signal_connect(entry->view, "script-dialog", G_CALLBACK(on_script_dialog), entry.get());
    g_signal_connect(entry->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), entry.get());

    entry->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(entry->window, spec.title.c_str());
    gtk_window_set_default_size(entry->window, spec.width, spec.height);
    if (!spec.resizable) {
        // GTK would give a window that is not resizable its web view's
        // natural size (200 x 200) instead of the size asked for; equal
        // minimum and maximum sizes keep it from resizing instead.
        GdkGeometry hints {};
        // The same number as minimum and maximum leaves no room to resize in either direction.
        hints.min_width = hints.max_width = spec.width;
        hints.min_height = hints.max_height = spec.height;
        gtk_window_set_geometry_hints(entry->window, nullptr, &hints, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    } else if (spec.min_width || spec.min_height) {
        // When only one minimum is given, the other becomes 1 and has no practical effect.
        GdkGeometry hints {};
        hints.min_width = spec.min_width.value_or(1);
        hints.min_height = spec.min_height.value_or(1);
        gtk_window_set_geometry_hints(entry->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    // Kept because the hints above do not change GTK's own resizable flag; the is_resizable
    // command answers from this field.
    entry->resizable = spec.resizable;
    gtk_window_set_decorated(entry->window, spec.decorations);
    gtk_window_set_keep_above(entry->window, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(entry->window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(entry->window, spec.skip_taskbar);
    gtk_window_set_focus_on_map(entry->window, spec.focus);
    gtk_window_set_icon(entry->window, icon);
    if (spec.transparent) {
        // The visual has to be chosen before the window is realized. A screen without an alpha
        // visual keeps its default one, and the window is then not see-through.
        auto* screen = gtk_widget_get_screen(GTK_WIDGET(entry->window));
        if (auto* visual = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(GTK_WIDGET(entry->window), visual);
        gtk_widget_set_app_paintable(GTK_WIDGET(entry->window), TRUE);
        // All zero, and so with an alpha of 0: the view paints no background of its own behind the
        // page.
        GdkRGBA clear {};
        webkit_web_view_set_background_color(entry->view, &clear);
    }
    if (spec.keep_on_screen) {
        auto fitted = fit_to_work_area(spec);
        // Replaces the default size set earlier. The window is moved only if the caller gave a
        // position; otherwise the window manager places it and just the size is fitted.
        gtk_window_set_default_size(entry->window, fitted.width, fitted.height);
        if (spec.x && spec.y)
            gtk_window_move(entry->window, fitted.x, fitted.y);
    } else if (spec.x && spec.y) {
        gtk_window_move(entry->window, *spec.x, *spec.y);
    }
    // The window takes ownership of the view, so destroying the window is enough to end both.
    gtk_container_add(GTK_CONTAINER(entry->window), GTK_WIDGET(entry->view));
    // Without these masks the window might not be told of moves, resizes and focus changes, on
    // which the handlers below rely.
    gtk_widget_add_events(GTK_WIDGET(entry->window), GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(entry->window, "configure-event", G_CALLBACK(on_configure), entry.get());
    g_signal_connect(entry->window, "focus-in-event", G_CALLBACK(on_focus_change), entry.get());
    g_signal_connect(entry->window, "focus-out-event", G_CALLBACK(on_focus_change), entry.get());
    g_signal_connect(entry->window, "delete-event", G_CALLBACK(on_delete), entry.get());
    g_signal_connect(entry->window, "destroy", G_CALLBACK(on_destroy), entry.get());
    connect_drag_and_drop(*entry);

    // Kept because `entry` is empty after the move on the next line.
    auto* raw = entry.get();
    windows.emplace(spec.label, std::move(entry));
    // Loaded only after the entry is in the map, since signals raised by the load lead to lookups
    // by label.
    webkit_web_view_load_uri(raw->view, url.c_str());
    // The view is shown even when the window stays hidden, so showing a hidden window later takes
    // a single call on the window.
    gtk_widget_show(GTK_WIDGET(raw->view));
    if (spec.visible)
        gtk_widget_show(GTK_WIDGET(raw->window));
    return {};
}

// Removes the entry from the map, tells the bridge and ends the main loop when no window is left.
// A second call for the same entry, or one whose label now belongs to another window, changes
// nothing.
void GtkApp::Impl::window_destroyed(GtkWindowEntry* entry)
{
    auto it = windows.find(entry->label);
    if (it == windows.end() || it->second.get() != entry)
        return;
    // The entry is the signal handlers' data: drop it after GTK is done with it.
    auto owned = std::move(it->second);
    windows.erase(it);
    if (bridge)
        bridge->page_gone(entry->label);
    // The destroy signal is still being sent and other handlers may use the entry, so it is
    // deleted in a later turn of the loop. That is also why `entry->label` can still be read
    // below.
    g_idle_add(+[](gpointer data) -> gboolean {
        delete static_cast<GtkWindowEntry*>(data);
        return G_SOURCE_REMOVE;
    }, owned.release());
    // The level is tested because windows are also destroyed by the Impl destructor, when no main
    // loop is running.
    if (windows.empty() && gtk_main_level() > 0) {
        // A driven run says why it ends, so a test that loses the app can tell.
        if (options.automation)
            g_printerr("pavix: the last window (%s) closed; quitting\n", entry->label.c_str());
        gtk_main_quit();
    }
}

// Compares the window with what was last reported and sends an event only for what changed. A
// resize that keeps the position therefore gives "window-resized" without "window-moved".
void GtkApp::Impl::track_geometry(GtkWindowEntry& window)
{
    int scale = scale_of(window);
    int width = 0, height = 0;
    gtk_window_get_size(window.window, &width, &height);
    // The size asked for has arrived, so center_impl can rely on GTK's answer again. Both sides
    // are logical pixels, hence the comparison before scaling.
    if (window.requested_size && *window.requested_size == std::make_pair(width, height))
        window.requested_size.reset();
    width *= scale;
    height *= scale;
    if (width != window.last_width || height != window.last_height) {
        window.last_width = width;
        window.last_height = height;
        Json payload = Json::object();
        payload.set("width", width);
        payload.set("height", height);
        emit_to_window(window, "window-resized", payload);
    }
    // A window that is not realized has no frame and so no position to report.
    auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.window));
    if (!gdk_window)
        return;
    GdkRectangle frame {};
    // The position sent is that of the frame and not of the content, matching the outer_position
    // command.
    gdk_window_get_frame_extents(gdk_window, &frame);
    int x = frame.x * scale, y = frame.y * scale;
    if (x != window.last_x || y != window.last_y) {
        window.last_x = x;
        window.last_y = y;
        Json payload = Json::object();
        payload.set("x", x);
        payload.set("y", y);
        emit_to_window(window, "window-moved", payload);
    }
}

namespace {

// Shown in place of a page whose web process keeps ending; it has no script.
constexpr char const* PAGE_STOPPED_HTML = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Pavix</title></head>
<body style="font: 15px sans-serif; margin: 40px; max-width: 40em">
<p>This window stopped working twice in a short time, so it was not loaded again.</p>
<p>Close the window and start Pavix again.</p>
</body></html>)HTML";

char const* termination_text(WebKitWebProcessTerminationReason reason)
{
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "its web process crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "its web process went over the memory limit";
    default:
        return "its web process was ended";
    }
}

}

// Decides through `restarts` whether to reload, to show a message or to do nothing, so that a page
// which keeps crashing is not reloaded for ever.
void GtkApp::Impl::page_ended(GtkWindowEntry& window, WebKitWebProcessTerminationReason reason)
{
    // The page is gone, and with it what it listened for.
    page_reset(window);
    auto action = window.restarts.page_ended(PageRestarts::Clock::now());
    auto const* why = termination_text(reason);
    // Copied for the job below, which runs after this function has returned and cannot count on
    // the window still being there.
    auto label = window.label;
    switch (action) {
    case PageRestarts::Action::Reload:
        g_printerr("pavix: the page of window %s ended (%s); reloading it\n", label.c_str(), why);
        break;
    case PageRestarts::Action::ShowMessage:
        g_printerr("pavix: the page of window %s ended again within %lld s (%s); showing a message instead of reloading it\n", label.c_str(),
            static_cast<long long>(PageRestarts::LOOP_WINDOW.count()), why);
        break;
    case PageRestarts::Action::Nothing:
        g_printerr("pavix: the page of window %s ended again (%s); left as it is\n", label.c_str(), why);
        return;
    }
    // Loaded from the main loop, once WebKit is done telling of the end.
    app.post_to_main([this, label, action] {
        // The window may have been closed before the job ran; then there is nothing left to load.
        auto* target = find(label);
        if (!target)
            return;
        if (action == PageRestarts::Action::Reload)
            webkit_web_view_reload(target->view);
        else
            webkit_web_view_load_html(target->view, PAGE_STOPPED_HTML, nullptr);
    });
}

// Returns false only after it has refused the decision itself, and on_decide_policy relies on
// that. A result of true leaves the decision untouched for WebKit.
bool GtkApp::Impl::allow_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    // New windows are refused here without looking at the address, even for the app's own pages;
    // windows come from create_window.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return false;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto* request = webkit_navigation_action_get_request(action);
        // For blobs the comparison covers "blob:" (5 characters), the origin and one slash. The
        // slash matters: without it, a longer origin that merely begins with the same text would
        // pass too.
        std::string_view uri = webkit_uri_request_get_uri(request);
        // The app's own pages, and documents that take their origin (blank
        // frames, blobs the page made); never another site or a dropped file.
        bool allowed = is_app_url(uri) || uri == "about:blank" || uri == "about:srcdoc"
            || uri.substr(0, 5 + std::strlen(APP_ORIGIN) + 1) == std::string("blob:") + APP_ORIGIN + "/";
        if (!allowed) {
            webkit_policy_decision_ignore(decision);
            return false;
        }
        return true;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // Nothing is downloaded to disk behind the user's back.
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(decision);
            return false;
        }
    }
    return true;
}

// Each branch must finish the request exactly once, either with an error or with a response;
// otherwise the page would wait for it for ever.
void GtkApp::Impl::serve_scheme(WebKitURISchemeRequest* request)
{
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_app_url(uri)) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    GBytes* bytes = nullptr;
    std::string type;
    if (BENCH_CHANNEL_BUILT && bench && path.rfind("/__bench/", 0) == 0) {
        // "/__bench/" is 9 characters long, so the number starts at offset 9: "/__bench/4096"
        // gives 4096 bytes. Text that is not a number gives 0, and BENCH_MAX_BYTES caps the size.
        size_t size = std::min<size_t>(std::strtoull(path.c_str() + 9, nullptr, 10), BENCH_MAX_BYTES);
        // Owned by the GBytes, whose free function deletes it when the last reader is done.
        auto* data = new std::string(size, 'x');
        bytes = g_bytes_new_with_free_func(data->data(), data->size(), +[](gpointer d) { delete static_cast<std::string*>(d); }, data);
        type = "text/plain";
    } else {
        auto served = assets.serve(path);
        // A path the store cannot serve ends as a failed load carrying the store's message, not as
        // a page with an error status.
        if (served.is_error()) {
            GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", served.error().message.c_str());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        // A shared pointer on the heap keeps the asset alive while WebKit reads it, even if the
        // store lets go of it meanwhile. This avoids copying the data.
        auto* keep = new std::shared_ptr<std::string const>(served.value().data);
        bytes = g_bytes_new_with_free_func((*keep)->data(), (*keep)->size(),
            +[](gpointer d) { delete static_cast<std::shared_ptr<std::string const>*>(d); }, keep);
        // WebKit takes a bare MIME type here; the pages and scripts are UTF-8.
        std::string_view full = served.value().content_type;
        // "text/html; charset=utf-8" becomes "text/html"; a type without a semicolon is taken
        // whole.
        type = std::string(full.substr(0, full.find(';')));
    }
    // Read before the reference is released below; from then on the stream keeps the bytes alive.
    auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The request holds what it needs once it is finished, so the references made here are
    // released.
    g_object_unref(response);
    g_object_unref(stream);
}

// Builds the call for the bridge and passes on its answer. The label comes from the entry and the
// address from the view, so neither depends on what the message claims.
void GtkApp::Impl::handle_message(GtkWindowEntry& window, JSCValue* message, ReplyHandle reply)
{
    PageCall call;
    call.window_label = window.label;
    char const* page = webkit_web_view_get_uri(window.view);
    call.page_url = page ? page : "";
    auto* cmd_value = gtk_compat::property(message, "cmd");
    auto* args_value = gtk_compat::property(message, "args");
    auto* raw_value = gtk_compat::property(message, "raw");
    call.command = gtk_compat::value_text(cmd_value);
    call.args_text = gtk_compat::value_text(args_value);
    // Only the boolean true counts; a missing property or the text "true" leaves the flag false.
    call.raw = raw_value && jsc_value_is_boolean(raw_value) && jsc_value_to_boolean(raw_value);
    // Each property read above returned a reference of its own, or null.
    for (auto* value : { cmd_value, args_value, raw_value })
        if (value)
            g_object_unref(value);

    // The callback shares ownership of the reply, so the call stays open until it is answered or
    // the callback is dropped; in the latter case PendingReply rejects it. An answer given on
    // another thread is posted, because replying uses WebKit.
    bridge->handle(std::move(call), [this, reply](Reply answer) {
        if (on_main_thread()) {
            reply->answer(answer.ok, answer.json);
            return;
        }
        app.post_to_main([reply, answer = std::move(answer)] { reply->answer(answer.ok, answer.json); });
    });
}

// Runs the script in the page's own world, since no world name is passed. No callback is given
// either, so a failure inside the page is not noticed here.
void GtkApp::Impl::deliver(GtkWindowEntry& window, std::string_view event, std::string const& payload_json)
{
    auto script = gtk::event_delivery_script(std::string(event), payload_json);
    webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
        nullptr);
}

void GtkApp::Impl::page_reset(GtkWindowEntry& window)
{
    if (bridge)
        bridge->page_gone(window.label);
}

// Goes through the bridge, which calls deliver for the window, instead of running the script
// directly. The bridge is null only if creating it failed, and then the event is dropped.
void GtkApp::Impl::emit_to_window(GtkWindowEntry& window, std::string_view event, Json const& payload)
{
    if (bridge)
        bridge->emit_to_window(window.label, event, payload);
}

void GtkApp::Impl::emit_to_all(std::string_view event, Json const& payload)
{
    if (bridge)
        bridge->emit_to_all(event, payload);
}

GtkApp::GtkApp(Settings settings, std::vector<std::string> launch_arguments, Dispatcher& dispatcher, AssetStore& assets, GtkAppOptions options)
    : App(std::move(settings), std::move(launch_arguments))
{
    m_impl = std::make_unique<Impl>(*this, dispatcher, assets, options);
}

GtkApp::~GtkApp() = default;

// The place where an error from the Impl constructor comes out; no window is opened after one.
Result<void> GtkApp::open_main_window()
{
    if (m_impl->start_error)
        return *m_impl->start_error;
    WindowSpec spec;
    spec.label = "main";
    spec.url = "index.html";
    spec.title = APP_NAME;
    // Logical pixels: at scale 2 the window covers 2000 x 1440 physical ones.
    spec.width = 1000;
    spec.height = 720;
    spec.min_width = 420;
    spec.min_height = 420;
    return m_impl->create_window(spec);
}

// Blocks until the last window closes or a termination signal arrives. The main window has to be
// opened before, because the loop is skipped when there is none: nothing would ever end it.
void GtkApp::run()
{
    auto term = g_unix_signal_add(SIGTERM, on_stop_signal, m_impl.get());
    auto interrupt = g_unix_signal_add(SIGINT, on_stop_signal, m_impl.get());
    if (!m_impl->windows.empty())
        gtk_main();
    // From here on post_to_main refuses jobs, and a thread waiting in show_save_dialog_impl sees
    // this and gives up.
    m_impl->taking_jobs = false;
    // The two sources point at Impl and must not outlive it.
    g_source_remove(term);
    g_source_remove(interrupt);
    // Let the web processes hear that their views are gone.
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// On the main thread the event is sent before this returns. From another thread success means only
// that it was queued; the name is copied because the view may not outlive the call.
Result<void> GtkApp::emit_impl(std::string_view event, Json const& payload)
{
    if (!m_impl->on_main_thread()) {
        std::string name(event);
        if (!post_to_main([this, name, payload] { m_impl->emit_to_all(name, payload); }))
            return Error { "the application is shutting down" };
        return {};
    }
    m_impl->emit_to_all(event, payload);
    return {};
}

bool GtkApp::has_window_impl(std::string_view label) const
{
    return m_impl->find(label) != nullptr;
}

namespace {
Error no_window(std::string_view label)
{
    return Error { "window not found: " + std::string(label) };
}
}

// Takes physical pixels and rounds down to logical ones, so 801 at scale 2 asks for 400. The lower
// bound of 1 is there because GTK refuses a size of 0.
Result<void> GtkApp::set_inner_size_impl(std::string_view label, uint32_t width, uint32_t height)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    int scale = m_impl->scale_of(*window);
    int logical_width = std::max<int>(1, static_cast<int>(width) / scale);
    int logical_height = std::max<int>(1, static_cast<int>(height) / scale);
    gtk_window_resize(window->window, logical_width, logical_height);
    // The window manager applies the resize later. Until track_geometry sees this size arrive,
    // center_impl uses it in place of the current one.
    window->requested_size = std::make_pair(logical_width, logical_height);
    return {};
}

// Takes physical pixels, and the division drops the fraction towards zero: -301 at scale 2 becomes
// -150.
Result<void> GtkApp::set_outer_position_impl(std::string_view label, int32_t x, int32_t y)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    int scale = m_impl->scale_of(*window);
    gtk_window_move(window->window, x / scale, y / scale);
    return {};
}

// Centres the window with its frame in the work area of its monitor, so panels are left out. A
// window that is not realized yet is centred on the primary monitor, without allowing for a frame.
Result<void> GtkApp::center_impl(std::string_view label)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    auto* widget = GTK_WIDGET(window->window);
    auto* display = gtk_widget_get_display(widget);
    auto* gdk_window = gtk_widget_get_window(widget);
    GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window) : gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return Error { "no monitor" };
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    // The outer size: the inner size (the one asked for, when a resize is
    // still on its way) plus what the frame adds.
    int width = 0, height = 0;
    // The frame's share must be measured against the current size, so this comes before the
    // requested size takes its place.
    gtk_window_get_size(window->window, &width, &height);
    int frame_width = 0, frame_height = 0;
    if (gdk_window) {
        GdkRectangle frame {};
        gdk_window_get_frame_extents(gdk_window, &frame);
        // A frame 757 high around content 720 high adds 37. The lower bound of 0 covers a frame
        // reported smaller than the content, as can happen in the middle of a resize.
        frame_width = std::max(0, frame.width - width);
        frame_height = std::max(0, frame.height - height);
    }
    if (window->requested_size) {
        width = window->requested_size->first;
        height = window->requested_size->second;
    }
    width += frame_width;
    height += frame_height;
    // For a work area of 1920 x 1080 at 0, 0 and an outer size of 1000 x 757, this moves the
    // window to 460, 161.
    gtk_window_move(window->window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
}

// Only takes the window out of the minimized state. It does not ask for the focus; that is left to
// set_focus_impl, which in turn does nothing while the window is minimized.
Result<void> GtkApp::unminimize_impl(std::string_view label)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    gtk_window_deiconify(window->window);
    return {};
}

// Showing the window is enough, because create_window has already shown the view inside it.
Result<void> GtkApp::show_impl(std::string_view label)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    gtk_widget_show(GTK_WIDGET(window->window));
    return {};
}

Result<void> GtkApp::set_focus_impl(std::string_view label)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window));
    // Presenting would also unminimise; a minimised window stays as it is
    // until it is unminimised on purpose.
    if (gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED))
        return {};
    gtk_compat::present(window->window);
    return {};
}

Result<void> GtkApp::maximize_impl(std::string_view label)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    gtk_window_maximize(window->window);
    return {};
}

// A window without a GDK window, one that was never realized, counts as not minimized.
Result<bool> GtkApp::is_minimized_impl(std::string_view label)
{
    auto* window = m_impl->find(label);
    if (!window)
        return no_window(label);
    auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window));
    return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// May be called from any thread, as GLib allows sources to be added from all of them. A result of
// false means that the job was refused and will not run.
bool GtkApp::post_to_main_impl(std::function<void()> job)
{
    if (!m_impl->taking_jobs)
        return false;
    // Owned by the idle source. Its destroy function deletes the job whether it ran or the source
    // was removed first.
    auto* heap = new std::function<void()>(std::move(job));
    // The priority is above the usual one for idle work, so jobs are not held back while the
    // windows are busy redrawing.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
}

// Waits for the user's choice and returns the path, or nothing when the dialog was cancelled or
// the application is ending. It works from the main thread and from others, in two different ways.
std::optional<std::string> GtkApp::show_save_dialog_impl(SaveDialogSpec const& spec)
{
    Json args = Json::object();
    if (spec.title)
        args.set("title", *spec.title);
    std::string default_path;
    if (spec.folder)
        default_path = *spec.folder;
    // The folder "/home/u" and the name "a.txt" give "/home/u/a.txt"; with only one of them, that
    // one is used alone. apply_default_path takes the result apart again.
    if (spec.proposed_name)
        default_path = default_path.empty() ? *spec.proposed_name : (std::filesystem::path(default_path) / *spec.proposed_name).string();
    if (!default_path.empty())
        args.set("defaultPath", default_path);
    args.set("filters", dialog_filters_json(spec.filters));

    // Shared with the callback, because a waiting thread may give up first; a late answer then
    // still finds a valid promise.
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto future = answer->get_future();
    auto label = spec.window_label;
    // Captures copies, since it runs on the main thread while this function waits or after it has
    // returned. The window is looked up there, as the map belongs to that thread.
    auto show = [this, args, label, answer] {
        m_impl->save_dialog(m_impl->find(label), args, [answer](Result<Json> result) {
            if (result.has_value() && result.value().is_string())
                answer->set_value(result.value().as_string());
            else
                answer->set_value(std::nullopt);
        });
    };
    // On the main thread the dialog is modal: a nested loop runs until it
    // answers. From another thread it is handed to the main loop and waited for.
    if (m_impl->on_main_thread()) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::optional<std::string> chosen;
        bool answered = false;
        // Capturing by reference works here because this frame stays in place while the nested
        // loop runs.
        m_impl->save_dialog(m_impl->find(label), args, [&](Result<Json> result) {
            if (result.has_value() && result.value().is_string())
                chosen = result.value().as_string();
            answered = true;
            g_main_loop_quit(loop);
        });
        // A scripted dialog answers before save_dialog returns. Quitting a loop that has not
        // started has no lasting effect, so starting it then would wait for ever.
        if (!answered)
            g_main_loop_run(loop);
        g_main_loop_unref(loop);
        return chosen;
    }
    if (!post_to_main(std::move(show)))
        return std::nullopt;
    // When the loop ends before the dialog answers, nobody will.
    while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // Looked at every 100 ms, so a thread blocked here notices the end of the application
        // within about that time.
        if (!m_impl->taking_jobs)
            return std::nullopt;
    }
    return future.get();
}

}
