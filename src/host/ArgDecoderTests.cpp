/*
 * Checks the exact rejection texts and decoded values of the argument decoder, and the rules by
 * which a command table accepts or refuses a binding. The decoder tests use the program's own
 * command declarations, so a renamed key, a changed kind or a new declaration order shows up here
 * as a changed text. decode_error runs one whole decode and folds its outcome into a string, which
 * lets the cases be plain tables of input and expected text. The binding test works on a table of
 * its own and needs no program command.
 */
#include <host/ArgDecoder.h>
#include <shell/ShellCommands.h>

#include <gtest/gtest.h>

using namespace pavix;

namespace {

// The declarations as the program binds them.
CommandSpec const* program_spec(std::string_view name)
{
    // Built on the first call and kept until the program ends, so the spec pointers handed out
    // stay valid across tests.
    static CommandTable const table = [] {
        CommandTable all;
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in
        // a lambda that returns a table. The failure is charged to whichever test asks for a spec
        // first.
        if (auto bound = register_all_commands(all); bound.is_error())
            ADD_FAILURE() << bound.error().message;
        return all;
    }();
    auto const* entry = table.find(name);
    return entry ? entry->spec : nullptr;
}

std::string decode_error(std::string_view command, std::string_view body, bool raw = false)
{
    // This table holds just the record reader. The spec comes from the program's table, and
    // decode_arguments consults the table it is given for nothing but readers.
    CommandTable table;
    table.set_record_reader("SavedTabState", [](Json const& value) -> Result<std::any> {
        // A stand-alone reader with the same error form as the built-in kinds; its text must come
        // through the list decoder unchanged, as the case with the tab "t" expects.
        if (!value.is_object())
            return Error { json_invalid_type(value, "struct SavedTabState") };
        return std::any(value.dump());
    });
    auto const* spec = program_spec(command);
    // The bracketed texts match no expected string, so a misspelt command or a broken test body
    // fails the comparison with a readable reason.
    if (!spec)
        return "(no such command)";
    CallBody call_body;
    call_body.raw_bytes = raw;
    // A raw call leaves the JSON at its default and ignores the body text, which is why those
    // tests pass an empty string.
    if (!raw) {
        auto parsed = json_parse(body);
        if (parsed.is_error())
            return "(bad test body)";
        call_body.json = parsed.release_value();
    }
    // The window flag is fixed to true, so commands with an injected window get past that check
    // and the body decides the outcome.
    auto decoded = decode_arguments(*spec, call_body, true, table);
    return decoded.is_error() ? decoded.error().message : "ok";
}

}

// The integer cases sit right at the limits: width 4294967296 is one above the largest u32, and x
// fails at 2147483648 and -2147483649, one step outside i32, while -2147483648 and 2147483647
// decode. The largest u64, 18446744073709551615, decodes too, which shows that large positive
// integers are not passed through a signed type or a double.
TEST(ArgDecoder, RejectionTextsForEveryForm)
{
    // One case carries two faults: maximized is 3 and width is "w". The body lists maximized
    // first, yet the text names width, because the declaration sets the order and decoding stops
    // at the first failure.
    struct Case {
        // Looked up in the program's declarations, so the keys and kinds of a case must agree with
        // those.
        char const* command;
        // The JSON text of the arguments. Arrays and null are used as well as objects, since a
        // body that is no object has to act like one without the key.
        char const* body;
        // The complete rejection text, or "ok" when all arguments decode. It is compared whole, so
        // wording, quotes and backticks all count.
        char const* expected;
    } const cases[] = {
        // Missing keys, also when the body is not an object.
        { "read_file_text", "{}", "invalid args `path` for command `read_file_text`: command read_file_text missing required key path" },
        { "read_file_text", "[\"/tmp\"]", "invalid args `path` for command `read_file_text`: command read_file_text missing required key path" },
        { "read_file_text", "null", "invalid args `path` for command `read_file_text`: command read_file_text missing required key path" },
        // Each kind of found value.
        { "read_file_text", R"({"path":5})", "invalid args `path` for command `read_file_text`: invalid type: integer `5`, expected a string" },
        { "read_file_text", R"({"path":null})", "invalid args `path` for command `read_file_text`: invalid type: null, expected a string" },
        { "read_file_text", R"({"path":true})", "invalid args `path` for command `read_file_text`: invalid type: boolean `true`, expected a string" },
        { "read_file_text", R"({"path":-2.5})", "invalid args `path` for command `read_file_text`: invalid type: floating point `-2.5`, expected a string" },
        { "read_file_text", R"({"path":[]})", "invalid args `path` for command `read_file_text`: invalid type: sequence, expected a string" },
        { "read_file_text", R"({"path":{}})", "invalid args `path` for command `read_file_text`: invalid type: map, expected a string" },
        { "directory_children", R"({"path":"/","showIgnored":"yes"})",
            "invalid args `showIgnored` for command `directory_children`: invalid type: string \"yes\", expected a boolean" },
        // Integers: invalid value versus invalid type.
        { "cancel_directory_search", R"({"requestId":1.5})",
            "invalid args `requestId` for command `cancel_directory_search`: invalid type: floating point `1.5`, expected u64" },
        { "cancel_directory_search", R"({"requestId":-1})",
            "invalid args `requestId` for command `cancel_directory_search`: invalid value: integer `-1`, expected u64" },
        { "cancel_directory_search", R"({"requestId":"7"})",
            "invalid args `requestId` for command `cancel_directory_search`: invalid type: string \"7\", expected u64" },
        { "cancel_directory_search", R"({"requestId":18446744073709551615})", "ok" },
        { "save_window_geometry", R"({"width":-1,"height":1,"x":0,"y":0,"maximized":false})",
            "invalid args `width` for command `save_window_geometry`: invalid value: integer `-1`, expected u32" },
        { "save_window_geometry", R"({"width":4294967296,"height":1,"x":0,"y":0,"maximized":false})",
            "invalid args `width` for command `save_window_geometry`: invalid value: integer `4294967296`, expected u32" },
        { "save_window_geometry", R"({"width":1,"height":1,"x":null,"y":0,"maximized":false})",
            "invalid args `x` for command `save_window_geometry`: invalid type: null, expected i32" },
        { "save_window_geometry", R"({"width":1,"height":1,"x":2147483648,"y":0,"maximized":false})",
            "invalid args `x` for command `save_window_geometry`: invalid value: integer `2147483648`, expected i32" },
        { "save_window_geometry", R"({"width":1,"height":1,"x":-2147483649,"y":0,"maximized":false})",
            "invalid args `x` for command `save_window_geometry`: invalid value: integer `-2147483649`, expected i32" },
        { "save_window_geometry", R"({"width":1,"height":1,"x":-2147483648,"y":2147483647,"maximized":false})", "ok" },
        { "save_window_geometry", R"({"width":1,"height":1,"x":0,"y":0,"maximized":false,"extra":[1,{}]})", "ok" },
        // The first failure in declaration order wins.
        { "save_window_geometry", R"({"maximized":3,"width":"w","height":1,"x":0,"y":0})",
            "invalid args `width` for command `save_window_geometry`: invalid type: string \"w\", expected u32" },
        // Optional kinds: missing and null are none.
        { "save_workspace_state", R"({"sidebarWidth":200})", "ok" },
        { "save_workspace_state", R"({"workspacePath":null,"sidebarWidth":200})", "ok" },
        { "save_workspace_state", R"({"workspacePath":1,"sidebarWidth":200})",
            "invalid args `workspacePath` for command `save_workspace_state`: invalid type: integer `1`, expected a string" },
        { "save_workspace_state", R"({"workspacePath":"/w"})",
            "invalid args `sidebarWidth` for command `save_workspace_state`: command save_workspace_state missing required key sidebarWidth" },
        { "write_shared_editor_settings", R"({"sourceChannel":"web","settings":{},"legacyCompatible":"x"})",
            "invalid args `legacyCompatible` for command `write_shared_editor_settings`: invalid type: string \"x\", expected a boolean" },
        // Lists and maps.
        { "save_open_file_session", R"({"paths":"a","tabs":[],"tabOrder":[]})",
            "invalid args `paths` for command `save_open_file_session`: invalid type: string \"a\", expected a sequence" },
        { "save_open_file_session", R"({"paths":["a",2],"tabs":[],"tabOrder":[]})",
            "invalid args `paths` for command `save_open_file_session`: invalid type: integer `2`, expected a string" },
        { "save_open_file_session", R"({"paths":[],"tabs":["t"],"tabOrder":[]})",
            "invalid args `tabs` for command `save_open_file_session`: invalid type: string \"t\", expected struct SavedTabState" },
        { "save_open_file_session", R"({"paths":[],"tabs":[{}],"tabOrder":[]})", "ok" },
        { "write_shared_editor_settings", R"({"sourceChannel":"web","settings":[]})",
            "invalid args `settings` for command `write_shared_editor_settings`: invalid type: sequence, expected a map" },
        { "write_shared_editor_settings", R"({"sourceChannel":"web","settings":{"a":"1","b":2}})",
            "invalid args `settings` for command `write_shared_editor_settings`: invalid type: integer `2`, expected a string" },
        // Commands without arguments accept any body.
        { "initial_file_paths", "null", "ok" },
        { "initial_file_paths", R"({"x":1})", "ok" },
        { "initial_file_paths", "[1,2]", "ok" },
    };
    // The command and body are printed with a mismatch, as the table's entries have no names of
    // their own.
    for (auto const& c : cases)
        EXPECT_EQ(decode_error(c.command, c.body), c.expected) << c.command << " " << c.body;
}

TEST(ArgDecoder, RawByteBodyIsRefusedForTheFirstReadArgument)
{
    // The path is named because it is the first argument read from the body; decoding stops there
    // and later arguments are not reported.
    EXPECT_EQ(decode_error("write_file_text", "", true),
        "invalid args `path` for command `write_file_text`: command write_file_text expected a value for key path but the IPC call used a bytes payload");
    // Injected values come first and never look at the body.
    EXPECT_EQ(decode_error("cancel_directory_search", "", true),
        "invalid args `requestId` for command `cancel_directory_search`: command cancel_directory_search expected a value for key requestId but the IPC call used a bytes payload");
    // This command reads no argument from the body, so the byte payload is never tested and the
    // call decodes.
    EXPECT_EQ(decode_error("initial_file_paths", "", true), "ok");
}

TEST(ArgDecoder, DecodedValuesKeepTheirKinds)
{
    // An empty table is enough, because decode_arguments turns to it only for record readers and
    // this body is decoded without one.
    CommandTable table;
    auto const* spec = program_spec("write_shared_editor_settings");
    // Stops the test here for an unknown command, since the spec is dereferenced below.
    ASSERT_NE(spec, nullptr);
    CallBody body;
    body.json = json_parse(R"({"sourceChannel":"web","settings":{"b":"1","a":"2","b":"3"}})").release_value();
    auto decoded = decode_arguments(*spec, body, true, table);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded.value().text("sourceChannel"), "web");
    // The body leaves this key out. The decoder must still add an entry for it holding none,
    // rather than reject the call as it does for a required key.
    EXPECT_FALSE(decoded.value().optional_flag("legacyCompatible").has_value());
    auto const& settings = decoded.value().text_map("settings");
    // Three pairs were sent, but b came twice, so two keys remain.
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings.at("b"), "3");  // the last of repeated keys wins
}

TEST(CommandTable, BindRefusesWhatCouldNotBeAnswered)
{
    // The handler does no work: this test binds commands and looks them up but never calls one.
    auto answer = [](CommandCall&) -> Result<Json> { return Json(); };
    CommandTable table;
    // This binding must succeed first, as the first case below relies on the name being taken.
    ASSERT_TRUE(table.bind(inline_command("path_kind", { arg::text("path") }), answer).has_value());
    struct Case {
        CommandSpec spec;
        char const* error;
    };
    // Each spec breaks one rule: a name already bound, an empty name, a name holding a bar, one
    // key declared twice with different kinds, and a record list whose reader has not been set.
    Case const cases[] = {
        { inline_command("path_kind"), "the command path_kind is bound twice" },
        { inline_command(""), "\"\" cannot name a program command" },
        { inline_command("window|close"), "\"window|close\" cannot name a program command" },
        { inline_command("twice", { arg::text("path"), arg::flag("path") }), "the command twice declares the key path twice" },
        { inline_command("tabs", { arg::records("tabs", "SavedTabState") }), "the command tabs reads SavedTabState records, which have no reader" },
    };
    // All cases share one table, so a refused binding that left something behind could disturb the
    // ones after it.
    for (auto const& c : cases) {
        auto bound = table.bind(c.spec, answer);
        ASSERT_TRUE(bound.is_error()) << c.spec.name;
        EXPECT_EQ(bound.error().message, c.error);
        // Looked up after every case, which includes the one that tries to bind "twice": a refused
        // command must not be findable afterwards.
        EXPECT_EQ(table.find("twice"), nullptr);
    }
    // The spec itself is acceptable here, so the missing handler is the sole reason for the
    // refusal.
    auto no_handler = table.bind(inline_command("empty"), nullptr);
    ASSERT_TRUE(no_handler.is_error());
    EXPECT_EQ(no_handler.error().message, "the command empty has no handler");

    // The same tabs spec that was refused above binds once its reader is set. This shows that
    // readers have to be registered before the commands that use them, and that the earlier
    // refusal did not reserve the name.
    table.set_record_reader("SavedTabState", [](Json const& value) -> Result<std::any> { return std::any(value.dump()); });
    EXPECT_TRUE(table.bind(inline_command("tabs", { arg::records("tabs", "SavedTabState") }), answer).has_value());
    // Names are exact.
    EXPECT_NE(table.find("path_kind"), nullptr);
    // Neither a difference in case nor a trailing space may find the command.
    EXPECT_EQ(table.find("Path_Kind"), nullptr);
    EXPECT_EQ(table.find("path_kind "), nullptr);
}
