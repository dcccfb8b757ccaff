// The framework commands that every backend provides: the app's identity,
// the events between windows and the home folder's text files.
#include "App.h"
#include "Bridge.h"
#include "FrameworkArgs.h"
#include "FsCommands.h"

namespace pavix::host {

namespace {

// A missing or non-text "event" gives the invalid-arguments error, and a text with other
// characters gives the name error, so the handlers below act on checked names.
Result<std::string> event_name(FrameworkCall const& call)
{
    auto name = TRY(required_text(call.args, "event", call.command));
    if (!valid_name(name))
        return Error { "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`." };
    return name;
}

// A call without a payload is sent on as null rather than refused.
Json payload_of(FrameworkCall const& call)
{
    auto const* payload = call.args.get("payload");
    return payload ? *payload : Json();
}

// The value moves into the closure and is copied out on each call, so the command can be answered
// any number of times.
FrameworkFunction constant(Json value)
{
    return [value = std::move(value)](FrameworkCall const&) -> Result<Json> { return value; };
}

}

// The handlers keep a reference to the bridge, which must outlive them. The first name refused
// ends the registration with its error, and the commands added before it stay in the table.
Result<void> add_common_framework_commands(Bridge& bridge)
{
    auto& table = bridge.framework_commands();
    TRY(table.add("app|version", constant(Json(APP_VERSION))));
    TRY(table.add("app|host_version", constant(Json(APP_VERSION))));
    TRY(table.add("app|name", constant(Json(APP_NAME))));
    TRY(table.add("app|identifier", constant(Json(APP_IDENTIFIER))));
    TRY(table.add("app|supports_multiple_windows", constant(Json(true))));

    TRY(table.add("event|listen", [&bridge](FrameworkCall const& call) -> Result<Json> {
        // The label comes from the call and not from its arguments, so a page changes the listens
        // of its own window.
        bridge.listeners().listen(call.window_label, TRY(event_name(call)));
        return Json();
    }));
    TRY(table.add("event|unlisten", [&bridge](FrameworkCall const& call) -> Result<Json> {
        bridge.listeners().unlisten(call.window_label, TRY(event_name(call)));
        return Json();
    }));
    TRY(table.add("event|emit", [&bridge](FrameworkCall const& call) -> Result<Json> {
        bridge.emit_to_all(TRY(event_name(call)), payload_of(call));
        return Json();
    }));
    TRY(table.add("event|emit_to", [&bridge](FrameworkCall const& call) -> Result<Json> {
        // Checked before the target, so a call lacking both is answered with the error about
        // "event".
        auto name = TRY(event_name(call));
        auto target = TRY(required_text(call.args, "target", call.command));
        bridge.emit_to_window(target, name, payload_of(call));
        return Json();
    }));

    TRY(table.add("fs|read_text_file", [&bridge](FrameworkCall const& call) -> Result<Json> {
        auto path = TRY(required_text(call.args, "path", call.command));
        // The path is passed with the bridge's scope, and a file that is not valid UTF-8 fails
        // instead of being returned.
        return Json(TRY(fs_read_text_file(bridge.scope(), path)));
    }));
    TRY(table.add("fs|write_text_file", [&bridge](FrameworkCall const& call) -> Result<Json> {
        auto path = TRY(required_text(call.args, "path", call.command));
        // Both arguments are read before the file is opened, so a call without contents leaves it
        // untouched. An empty text is accepted and empties the file.
        auto contents = TRY(required_text(call.args, "contents", call.command));
        TRY(fs_write_text_file(bridge.scope(), path, contents));
        return Json();
    }));
    return {};
}

}
