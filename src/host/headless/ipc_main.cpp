// pavix-ipc: the real command table and dispatcher without a display. Reads
// one JSON request a line on standard input and prints one JSON reply a line:
//   {"id":1,"window":"main","cmd":"path_kind","args":{"path":"/tmp"}}
//   -> {"id":1,"ok":"directory"}  or  {"id":1,"err":"..."}
// Requests go through the same bridge as a window's page: a framework command
// ("group|name") is checked against the capability for the window, any
// other name goes to the dispatcher. A request may carry "raw": true to send
// a byte body instead of arguments, and "page" for the address of the page
// that calls (the app's own index.html by default).
// Control lines drive the host:
//   {"secondInstance":{"args":[...],"cwd":"..."}}
//   {"window":"main","set":{"minimized":true}}   {"openWindow":"detached-1"}   {"closeWindow":"main"}
// Events, window operations, dialogs and spawned programs print lines of
// their own; an event handed to a listening page prints
//   {"deliver":"name","window":"main","payload":...} At the end of input it waits for running background commands.

#include <files/DirectorySearchState.h>
#include <host/Bridge.h>
#include <host/Dispatcher.h>
#include <host/Process.h>
#include <host/TaskPool.h>
#include <host/headless/HeadlessApp.h>
#include <shell/LaunchPaths.h>
#include <shell/ShellCommands.h>

#include <atomic>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

using namespace pavix;

namespace {

std::mutex output_mutex;

// Every line is read with a nesting limit, so no part of a request (its id
// included) is deeper than the code that copies it can take. It is two more
// than the arguments' own limit: the request object holds the arguments, and
// arguments just past their limit still get the page's error text.
constexpr size_t LINE_NESTING_LIMIT = JsonParseOptions {}.max_depth + 2;

void print_line(std::string const& line)
{
    std::lock_guard lock(output_mutex);
    std::cout << line << '\n';
    std::cout.flush();
}

struct InputQueue {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended { false };
};

void handle_control(host::HeadlessApp& app, host::Bridge& bridge, Json const& request)
{
    if (auto const* second = request.get("secondInstance")) {
        std::vector<std::string> args;
        if (auto const* list = second->get("args"); list && list->is_array()) {
            for (auto const& item : list->as_array())
                if (item.is_string())
                    args.push_back(item.as_string());
        }
        auto const* cwd = second->get("cwd");
        on_second_instance(app, args, cwd && cwd->is_string() ? cwd->as_string() : std::string());
        print_line(R"({"secondInstanceDone":true})");
        return;
    }
    if (auto const* label = request.get("openWindow"); label && label->is_string()) {
        app.open_window(label->as_string());
        return;
    }
    if (auto const* label = request.get("closeWindow"); label && label->is_string()) {
        app.close_window(label->as_string());
        bridge.page_gone(label->as_string());
        return;
    }
    auto const* label = request.get("window");
    auto const* set = request.get("set");
    if (label && label->is_string() && set && set->is_object()) {
        if (auto* record = app.window(label->as_string())) {
            if (auto const* minimized = set->get("minimized"); minimized && minimized->is_bool())
                record->minimized = minimized->as_bool();
        }
    }
}

void handle_line(host::HeadlessApp& app, host::Bridge& bridge, std::string const& line)
{
    auto parsed = json_parse(line, { LINE_NESTING_LIMIT });
    if (parsed.is_error()) {
        Json reply = Json::object();
        reply.set("id", Json());
        reply.set("err", "request is not JSON: " + parsed.error().text());
        print_line(reply.dump());
        return;
    }
    Json request = parsed.release_value();
    Json const* cmd = request.get("cmd");
    if (!cmd || !cmd->is_string()) {
        handle_control(app, bridge, request);
        return;
    }
    Json id = request.get("id") ? *request.get("id") : Json();
    host::PageCall call;
    call.command = cmd->as_string();
    auto const* window = request.get("window");
    call.window_label = window && window->is_string() ? window->as_string() : "main";
    auto const* page = request.get("page");
    call.page_url = page && page->is_string() ? page->as_string() : std::string(host::APP_ORIGIN) + "/index.html";
    auto const* raw = request.get("raw");
    call.raw = raw && raw->is_bool() && raw->as_bool();
    // The arguments are read again as the page's text would be, with the
    // nesting limit.
    auto const* args = request.get("args");
    call.args_text = args ? args->dump() : "{}";
    bridge.handle(std::move(call), [id](Reply reply) {
        std::string out = "{\"id\":" + id.dump() + (reply.ok ? ",\"ok\":" : ",\"err\":") + reply.json + "}";
        print_line(out);
    });
}

}

int main(int argc, char** argv)
{
    host::ignore_broken_pipe_signal();
    // Request lines can be megabytes of text; read them in blocks, not a
    // character at a time as streams tied to C stdio do. Input is untied
    // from output, whose every line print_line flushes under its lock: a
    // flush from the input thread would race with it.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    std::vector<std::string> launch(argv, argv + argc);
    auto settings = host::Settings::load_from_environment();
    host::HeadlessApp app(std::move(settings), launch, print_line);

    CommandTable table;
    if (auto bound = register_all_commands(table); bound.is_error()) {
        std::cerr << "pavix-ipc: " << bound.error().message << '\n';
        return 1;
    }
    host::TaskPool pool;
    DirectorySearchState state;
    Dispatcher dispatcher(table, pool, state);
    // No window, web view or dialog commands: those are the GTK backend's.
    host::BridgeOptions options;
    options.bench = host::bench_channel_enabled(app);
    auto made = host::Bridge::create(
        app, dispatcher, host::FsScope::home_scope(app.home_dir()),
        [](std::string const& label, std::string const& event, std::string const& payload_json) {
            print_line("{\"deliver\":" + json_quote(event) + ",\"window\":" + json_quote(label) + ",\"payload\":" + payload_json + "}");
        },
        options);
    if (made.is_error()) {
        std::cerr << "pavix-ipc: " << made.error().message << '\n';
        return 1;
    }
    auto& bridge = *made.value();
    // Nothing is drawn here, so a page's paint fence holds at once.
    if (auto added = bridge.framework_commands().add("window|await_paint", [](host::FrameworkCall const&) -> Result<Json> { return Json(); });
        added.is_error()) {
        std::cerr << "pavix-ipc: " << added.error().message << '\n';
        return 1;
    }

    InputQueue input;
    std::thread reader([&input] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard lock(input.mutex);
            input.lines.push_back(line);
        }
        std::lock_guard lock(input.mutex);
        input.ended = true;
    });

    // The main thread handles requests in order and runs jobs that
    // background commands post to it, as the window's event loop would.
    for (;;) {
        std::string line;
        bool have_line = false;
        bool ended = false;
        {
            std::lock_guard lock(input.mutex);
            if (!input.lines.empty()) {
                line = std::move(input.lines.front());
                input.lines.pop_front();
                have_line = true;
            }
            ended = input.ended;
        }
        if (have_line) {
            if (!line.empty())
                handle_line(app, bridge, line);
            continue;
        }
        if (app.run_one_posted_job(std::chrono::milliseconds(5)))
            continue;
        if (ended && pool.idle())
            break;
    }
    app.stop_taking_jobs();
    pool.shutdown();
    reader.join();
    return 0;
}
