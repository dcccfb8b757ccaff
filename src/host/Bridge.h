#pragma once

#include "Dispatcher.h"
#include "EventListeners.h"
#include "FrameworkTable.h"
#include "FsScope.h"

#include <base/Json.h>
#include <base/Result.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pavix::host {

class App;

// The origin of the app's own pages.
inline constexpr char const* APP_ORIGIN = "pavix://localhost";

// Whether an address is one of the app's own pages.
bool is_app_url(std::string_view uri);

// Window labels and event names: letters, digits, "-", "/", ":" and "_".
bool valid_name(std::string_view name);

// One call from a page, as the backend received it.
struct PageCall {
    // The window whose web view received the call, never a name the page gave.
    std::string window_label;
    // The address of the page that sent it.
    std::string page_url;
    std::string command;
    // The arguments' JSON text as the page sent it; empty stands for {}.
    std::string args_text;
    // A raw byte body in place of arguments.
    bool raw { false };
};

// Hands one event to a window's page; called only for windows that listen.
using EventDelivery = std::function<void(std::string const& window_label, std::string const& event, std::string const& payload_json)>;

class Bridge;

// Adds app|, event| and fs| to the bridge's framework commands.
[[nodiscard]] Result<void> add_common_framework_commands(Bridge& bridge);

// Whether this build has the round-trip benchmark's channel (the build
// option PAVIX_BENCH_CHANNEL); without it the "bench" setting does nothing.
#ifdef PAVIX_BENCH_CHANNEL
inline constexpr bool BENCH_CHANNEL_BUILT = true;
#else
inline constexpr bool BENCH_CHANNEL_BUILT = false;
#endif

// The largest reply and resource the benchmark channel makes.
inline constexpr size_t BENCH_MAX_BYTES = 64u << 20;

struct BridgeOptions {
    // Only for the round-trip benchmark, in a build that has its channel:
    // the bench_payload command.
    bool bench { false };
};

// The "bench" setting, in a build with the benchmark channel.
bool bench_channel_enabled(App const& app);

// Where every page call enters the host, whatever the backend: the page's
// origin is checked, a framework command ("group|name") is checked against
// the capability for the calling window and run, any other name goes to the
// dispatcher, and a name nobody has is answered as not found. Used from the
// main thread only; `respond` may be called from a pool thread for
// background commands.
class Bridge {
public:
    // A bridge with the framework commands every backend has (app|, event|,
    // fs|); the backend adds its own to `framework_commands()`.
    [[nodiscard]] static Result<std::unique_ptr<Bridge>> create(App& app, Dispatcher& dispatcher, FsScope scope, EventDelivery deliver, BridgeOptions options = {});

    void handle(PageCall call, Responder respond);

    // To one window or to every window, each only when its page listens.
    void emit_to_window(std::string_view window_label, std::string_view event, Json const& payload);
    void emit_to_all(std::string_view event, Json const& payload);

    EventListeners& listeners() { return m_listeners; }
    // A window's page is gone (closed or reloaded): its listeners and what
    // the commands kept for it are dropped.
    void page_gone(std::string const& window_label);
    FsScope const& scope() const { return m_scope; }
    FrameworkTable& framework_commands() { return m_framework; }

private:
    Bridge(App& app, Dispatcher& dispatcher, FsScope scope, EventDelivery deliver, BridgeOptions options);

    App& m_app;
    Dispatcher& m_dispatcher;
    FsScope m_scope;
    EventDelivery m_deliver;
    BridgeOptions m_options;
    EventListeners m_listeners;
    FrameworkTable m_framework;
};

}
