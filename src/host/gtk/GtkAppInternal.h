#pragma once

// Shared by the files of the GTK backend; the only place besides them that
// sees GTK and WebKit types.

#include "GtkApp.h"
#include "GtkCompat.h"

#include <host/Assets.h>
#include <host/Bridge.h>
#include <host/FrameworkArgs.h>
#include <host/FsScope.h>
#include <host/PageRestarts.h>
#include <host/ScriptedDialogs.h>

#include <array>
#include <atomic>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pavix::host {

// What a new window is made of; sizes are logical pixels.
struct WindowSpec {
    std::string label;
    std::string url;
    std::string title { APP_NAME };
    int width { 800 };
    int height { 600 };
    std::optional<int> min_width;
    std::optional<int> min_height;
    std::optional<int> x;
    std::optional<int> y;
    bool decorations { true };
    bool always_on_top { false };
    bool skip_taskbar { false };
    bool focus { true };
    bool visible { true };
    bool resizable { true };
    bool transparent { false };
    // Moved and shrunk as needed so that the whole window lies on the work
    // area of the monitor it opens on.
    bool keep_on_screen { false };
};

// The files being dragged over a window, read from the drag's uri list.
struct DragState {
    bool requested { false };
    bool have_paths { false };
    bool entered { false };
    bool drop_pending { false };
    bool leave_pending { false };
    int x { 0 };
    int y { 0 };
    std::vector<std::string> paths;
};

// One page's wait for its window to show a frame: the colour the page put
// at the top left pixel of its view along with the state to be shown.
struct PaintWait {
    std::array<uint8_t, 3> colour {};
    FrameworkDone done;
};

struct GtkWindowEntry {
    GtkApp::Impl* app { nullptr };
    std::string label;
    GtkWindow* window { nullptr };
    WebKitWebView* view { nullptr };
    WebKitUserContentManager* content { nullptr };
    int last_width { -1 };
    int last_height { -1 };
    int last_x { INT_MIN };
    int last_y { INT_MIN };
    bool ignore_cursor_events { false };
    // Whether the user may resize the window (its size hints say so to GTK).
    bool resizable { true };
    // The inner size last asked for (logical): a resize takes effect only
    // when the window manager answers, and centring must use the new size.
    std::optional<std::pair<int, int>> requested_size;
    // While held, a close request goes to the page first; the window closes
    // when the page calls window|close or when the wait runs out.
    bool hold_close { false };
    guint close_timeout { 0 };
    DragState drag;
    // window|await_paint: the answers waiting for the window to show their
    // witness colour, checked after each paint of the window.
    std::vector<PaintWait> paint_waiting;
    GdkFrameClock* paint_clock { nullptr };
    gulong paint_handler { 0 };
    guint paint_limit { 0 };
    // Whether the page is reloaded when its web process ends.
    PageRestarts restarts;
};

// One pending answer to a page's call. The answer goes back on the main
// thread; the WebKit objects are released there too.
class PendingReply {
public:
    explicit PendingReply(WebKitScriptMessageReply* reply);
    ~PendingReply();
    PendingReply(PendingReply const&) = delete;
    PendingReply& operator=(PendingReply const&) = delete;

    void answer(bool ok, std::string const& json);

private:
    WebKitScriptMessageReply* m_reply;
    bool m_answered { false };
};

using ReplyHandle = std::shared_ptr<PendingReply>;

struct GtkApp::Impl {
    Impl(GtkApp& app, Dispatcher& dispatcher, AssetStore& assets, GtkAppOptions options);
    ~Impl();

    GtkApp& app;
    Dispatcher& dispatcher;
    AssetStore& assets;
    GtkAppOptions options;
    ScriptedDialogs dialogs;
    bool bench { false };
    std::thread::id main_thread;
    std::atomic<bool> taking_jobs { true };

    WebKitWebContext* context { nullptr };
    GdkPixbuf* icon { nullptr };
    std::map<std::string, std::unique_ptr<GtkWindowEntry>, std::less<>> windows;
    // Routes the pages' calls and holds what each page listens for.
    std::unique_ptr<Bridge> bridge;
    // Why the host cannot start (a framework command added twice); the
    // main window then does not open.
    std::optional<Error> start_error;

    bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
    GtkWindowEntry* find(std::string_view label);
    GtkWindowEntry const* find(std::string_view label) const;

    // GtkApp.cpp
    void create_context();
    Result<void> create_window(WindowSpec const& spec);
    void window_destroyed(GtkWindowEntry* entry);
    void handle_message(GtkWindowEntry& window, JSCValue* message, ReplyHandle reply);
    void deliver(GtkWindowEntry& window, std::string_view event, std::string const& payload_json);
    // A window's page starts over: it listens for nothing yet.
    void page_reset(GtkWindowEntry& window);
    // To one window, only when its page listens for the event.
    void emit_to_window(GtkWindowEntry& window, std::string_view event, Json const& payload);
    void emit_to_all(std::string_view event, Json const& payload);
    void serve_scheme(WebKitURISchemeRequest* request);
    bool allow_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void track_geometry(GtkWindowEntry& window);
    void page_ended(GtkWindowEntry& window, WebKitWebProcessTerminationReason reason);

    // FrameworkCommands.cpp
    // Adds the framework commands of windows, web views and dialogs.
    [[nodiscard]] Result<void> add_framework_commands(FrameworkTable& table);

    // Dialogs.cpp
    void open_dialog(GtkWindowEntry* parent, Json const& args, FrameworkDone done);
    void save_dialog(GtkWindowEntry* parent, Json const& args, FrameworkDone done);
    void message_dialog(GtkWindowEntry* parent, Json const& args, FrameworkDone done);

    // ScriptDialogs.cpp
    gboolean script_dialog(GtkWindowEntry& window, WebKitScriptDialog* dialog);

    // DragDrop.cpp
    void connect_drag_and_drop(GtkWindowEntry& window);

    // PaintFence.cpp
    void await_paint(GtkWindowEntry& window, Json const& args, std::string const& command, FrameworkDone done);
    // The window goes: every waiting answer is given.
    void end_paint_fence(GtkWindowEntry& window);

    // Window geometry in physical pixels.
    int scale_of(GtkWindowEntry const& window) const;
};

}
