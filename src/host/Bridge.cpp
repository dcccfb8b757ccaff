/*
 * Takes calls and events between web pages and the program. A call passes the origin check first;
 * a "|" in its name then decides between the framework table, guarded by the capability, and the
 * dispatcher. Both paths answer through the same Responder, at once on a refusal or later from the
 * command. Events go the other way: the listener table decides which windows get the payload text,
 * and page_gone clears a window's state in that table and in the dispatcher's.
 */
#include "Bridge.h"

#include "App.h"
#include "Capability.h"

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

// Tests bytes against ASCII ranges, so a letter outside ASCII is refused, as is the empty name.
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

bool bench_channel_enabled(App const& app)
{
    return BENCH_CHANNEL_BUILT && app.settings().get_or("bench", "") == "1";
}

namespace {

Reply framework_reply(Result<Json> const& result)
{
    if (result.is_error())
        return Reply::failure(result.error().message);
    return Reply::success(result.value());
}

}

Bridge::Bridge(App& app, Dispatcher& dispatcher, FsScope scope, EventDelivery deliver, BridgeOptions options)
    : m_app(app)
    , m_dispatcher(dispatcher)
    , m_scope(std::move(scope))
    , m_deliver(std::move(deliver))
    , m_options(options)
{
}

// If adding the commands fails, TRY returns the error and the half-built bridge is destroyed with
// its unique_ptr.
Result<std::unique_ptr<Bridge>> Bridge::create(App& app, Dispatcher& dispatcher, FsScope scope, EventDelivery deliver, BridgeOptions options)
{
    std::unique_ptr<Bridge> bridge(new Bridge(app, dispatcher, std::move(scope), std::move(deliver), options));
    TRY(add_common_framework_commands(*bridge));
    return bridge;
}

void Bridge::handle(PageCall call, Responder respond)
{
    if (!is_app_url(call.page_url)) {
        respond(Reply::failure("the command channel is closed to this page"));
        return;
    }

    if (call.command.find('|') != std::string::npos) {
        // Checked before the arguments are parsed and the handler is looked up, so a refused
        // window gets the same answer whether or not the command exists here.
        if (!capability_allows(call.window_label, call.command)) {
            respond(Reply::failure(not_allowed_text(call.command, call.window_label)));
            return;
        }
        Json args = Json::object();
        // A raw call reaches the handler with an empty object as its arguments.
        if (!call.raw) {
            auto parsed = json_parse(call.args_text.empty() ? "{}" : call.args_text);
            if (parsed.is_error()) {
                respond(Reply::failure(json_error_text(parsed.error())));
                return;
            }
            args = parsed.release_value();
        }
        auto const* handler = m_framework.find(call.command);
        // Allowed by the capability but not provided by this host.
        if (!handler) {
            respond(Reply::failure(Dispatcher::not_found_text(call.command)));
            return;
        }
        (*handler)(FrameworkCall { call.window_label, call.command, args }, [respond](Result<Json> result) { respond(framework_reply(result)); });
        return;
    }

    // Only when benchmarking: a reply of a chosen size through the same channel.
    if (BENCH_CHANNEL_BUILT && m_options.bench && call.command == "bench_payload") {
        auto parsed = json_parse(call.args_text.empty() ? "{}" : call.args_text);
        auto const* size = parsed.has_value() ? parsed.value().get("size") : nullptr;
        // A missing or non-integer size, or text that does not parse, gives an empty string;
        // larger sizes are cut to BENCH_MAX_BYTES.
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
    // `respond` is passed without a move because it is needed again when invoke returns false,
    // which is answered as an unknown command.
    if (!m_dispatcher.invoke(m_app, std::move(request), respond))
        respond(Reply::failure(Dispatcher::not_found_text(call.command)));
}

void Bridge::emit_to_window(std::string_view window_label, std::string_view event, Json const& payload)
{
    // Asked first, so that a payload nobody listens for is never turned into text.
    if (!m_listeners.listening(window_label, event))
        return;
    m_deliver(std::string(window_label), std::string(event), payload.dump());
}

void Bridge::page_gone(std::string const& window_label)
{
    m_listeners.forget_window(window_label);
    m_dispatcher.table().page_gone(window_label);
}

void Bridge::emit_to_all(std::string_view event, Json const& payload)
{
    auto labels = m_listeners.windows_listening(event);
    if (labels.empty())
        return;
    // The payload is written out once and the same text goes to every listening window.
    auto text = payload.dump();
    for (auto const& label : labels)
        m_deliver(label, std::string(event), text);
}

}
