#include "Bridge.h"

#include "App.h"
#include "Capability.h"
#include "FrameworkArgs.h"
#include "FsCommands.h"

#include <base/ErrorText.h>

namespace pavix::host {

bool is_app_url(std::string_view uri)
{
    std::string_view origin = APP_ORIGIN;
    if (uri.substr(0, origin.size()) != origin)
        return false;
    auto rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool valid_name(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

Result<std::string> event_name(Json const& args, std::string_view command)
{
    auto name = TRY(required_text(args, "event", command));
    if (!valid_name(name))
        return Error { "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`." };
    return name;
}

Reply framework_reply(Result<Json> const& result)
{
    if (result.is_error())
        return Reply::failure(result.error().message);
    return Reply::success(result.value());
}

}

Bridge::Bridge(App& app, Dispatcher& dispatcher, FsScope scope, EventDelivery deliver, BackendCommands backend, BridgeOptions options)
    : m_app(app)
    , m_dispatcher(dispatcher)
    , m_scope(std::move(scope))
    , m_deliver(std::move(deliver))
    , m_backend(std::move(backend))
    , m_options(options)
{
}

void Bridge::handle(PageCall call, Responder respond)
{
    if (!is_app_url(call.page_url)) {
        respond(Reply::failure("the command channel is closed to this page"));
        return;
    }

    if (call.command.find('|') != std::string::npos) {
        if (!capability_allows(call.window_label, call.command)) {
            respond(Reply::failure(not_allowed_text(call.command, call.window_label)));
            return;
        }
        Json args = Json::object();
        if (!call.raw) {
            auto parsed = json_parse(call.args_text.empty() ? "{}" : call.args_text);
            if (parsed.is_error()) {
                respond(Reply::failure(json_error_text(parsed.error())));
                return;
            }
            args = parsed.release_value();
        }
        FrameworkDone done = [respond](Result<Json> result) { respond(framework_reply(result)); };
        if (run_common_command(call.window_label, call.command, args, done))
            return;
        m_backend(call.window_label, call.command, args, std::move(done));
        return;
    }

    // Only when benchmarking: a reply of a chosen size through the same channel.
    if (m_options.bench && call.command == "bench_payload") {
        auto parsed = json_parse(call.args_text.empty() ? "{}" : call.args_text);
        auto const* size = parsed.has_value() ? parsed.value().get("size") : nullptr;
        size_t bytes = size && size->is_integer() ? std::min<size_t>(size->as_u64(), BENCH_MAX_BYTES) : 0;
        respond(Reply { true, json_quote(std::string(bytes, 'x')) });
        return;
    }

    CallRequest request;
    request.command = call.command;
    request.window_label = call.window_label;
    if (call.raw) {
        request.body.raw_bytes = true;
    } else {
        auto body = call_body_from_json_text(call.args_text.empty() ? "{}" : call.args_text);
        if (body.is_error()) {
            respond(Reply::failure(body.error().message));
            return;
        }
        request.body = body.release_value();
    }
    if (!m_dispatcher.invoke(m_app, std::move(request), respond))
        respond(Reply::failure(Dispatcher::not_found_text(call.command)));
}

bool Bridge::run_common_command(std::string const& window_label, std::string const& command, Json const& args, FrameworkDone const& done)
{
    if (command == "app|version" || command == "app|host_version")
        return done(Json(APP_VERSION)), true;
    if (command == "app|name")
        return done(Json(APP_NAME)), true;
    if (command == "app|identifier")
        return done(Json(APP_IDENTIFIER)), true;
    if (command == "app|supports_multiple_windows")
        return done(Json(true)), true;

    if (command == "event|listen" || command == "event|unlisten") {
        auto name = event_name(args, command);
        if (name.is_error())
            return done(name.release_error()), true;
        if (command == "event|listen")
            m_listeners.listen(window_label, name.value());
        else
            m_listeners.unlisten(window_label, name.value());
        return done(Json()), true;
    }
    if (command == "event|emit") {
        auto name = event_name(args, command);
        if (name.is_error())
            return done(name.release_error()), true;
        auto const* payload = args.get("payload");
        emit_to_all(name.value(), payload ? *payload : Json());
        return done(Json()), true;
    }
    if (command == "event|emit_to") {
        auto name = event_name(args, command);
        if (name.is_error())
            return done(name.release_error()), true;
        auto target_name = required_text(args, "target", command);
        if (target_name.is_error())
            return done(target_name.release_error()), true;
        auto const* payload = args.get("payload");
        emit_to_window(target_name.value(), name.value(), payload ? *payload : Json());
        return done(Json()), true;
    }

    if (command == "fs|read_text_file") {
        auto path = required_text(args, "path", command);
        if (path.is_error())
            return done(path.release_error()), true;
        auto text = fs_read_text_file(m_scope, path.value());
        if (text.is_error())
            return done(text.release_error()), true;
        return done(Json(text.release_value())), true;
    }
    if (command == "fs|write_text_file") {
        auto path = required_text(args, "path", command);
        if (path.is_error())
            return done(path.release_error()), true;
        auto contents = required_text(args, "contents", command);
        if (contents.is_error())
            return done(contents.release_error()), true;
        auto written = fs_write_text_file(m_scope, path.value(), contents.value());
        if (written.is_error())
            return done(written.release_error()), true;
        return done(Json()), true;
    }
    return false;
}

void Bridge::emit_to_window(std::string_view window_label, std::string_view event, Json const& payload)
{
    if (!m_listeners.listening(window_label, event))
        return;
    m_deliver(std::string(window_label), std::string(event), payload.dump());
}

void Bridge::emit_to_all(std::string_view event, Json const& payload)
{
    auto labels = m_listeners.windows_listening(event);
    if (labels.empty())
        return;
    auto text = payload.dump();
    for (auto const& label : labels)
        m_deliver(label, std::string(event), text);
}

}
