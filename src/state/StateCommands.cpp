/*
 * Connects command names to the functions that save and load editor state. register_state_commands
 * first sets the readers for the two tab record types, then binds each command with its argument
 * list and a small body that passes the decoded arguments on and turns the result into JSON. An
 * argument is named twice, in the list and in the body, and the two spellings must agree. Commands
 * that carry document text are bound to run in the background, the others inline.
 */
#include "StateCommands.h"

#include "AppStateFile.h"
#include "FontFamilies.h"
#include "SessionRestore.h"
#include "SessionStore.h"
#include "SessionTextPieces.h"
#include "SharedSettings.h"

#include <host/CommandTable.h>

namespace pavix {

namespace {

// A record reader for the dispatcher: the reader's text without a place.
template<typename T, typename Reader>
RecordReader argument_reader(Reader read)
{
    // The reader is captured by value because the returned function is used long after this call
    // has ended. The std::any holds exactly a T, the type that a later any_cast must ask for.
    return [read](Json const& value) -> Result<std::any> {
        auto record = read(value, JsonSource::Argument);
        if (record.is_error())
            return Error { record.error().message };
        return std::any(record.release_value());
    };
}

}

Result<void> register_state_commands(CommandTable& table)
{
    // The names given here are the ones that arg::records uses below to say how the elements of a
    // list are decoded.
    table.set_record_reader("SavedTabState", argument_reader<SavedTabState>(read_saved_tab_state));
    table.set_record_reader("SavedTabViewState", argument_reader<SavedTabViewState>(read_saved_tab_view_state));

    TRY(table.bind(inline_command("saved_app_state", { arg::app() }),
        [](CommandCall& call) -> Result<Json> { return saved_app_state_to_json(assemble_saved_app_state(call.app)); }));
    // The position is signed, unlike the size, since a window on a screen left of or above the
    // main one has negative coordinates.
    TRY(table.bind(inline_command("save_window_geometry",
                       { arg::app(), arg::u32("width"), arg::u32("height"), arg::i32("x"), arg::i32("y"), arg::flag("maximized") }),
        [](CommandCall& call) -> Result<Json> {
            auto const& args = call.args;
            return null_reply(
                save_window_geometry(call.app, { args.u32("width"), args.u32("height"), args.i32("x"), args.i32("y"), args.flag("maximized") }));
        }));
    TRY(table.bind(inline_command("save_workspace_state", { arg::app(), arg::optional_text("workspacePath"), arg::u32("sidebarWidth") }),
        [](CommandCall& call) -> Result<Json> {
            return null_reply(save_workspace_state(call.app, call.args.optional_text("workspacePath"), call.args.u32("sidebarWidth")));
        }));
    // In the background: the texts of large documents would hold the window
    // (decoding, writing and hashing them takes seconds for tens of megabytes).
    TRY(table.bind(background_command("save_open_file_session",
                       { arg::app(), arg::texts("paths"), arg::optional_text("activePath"), arg::records("tabs", "SavedTabState"),
                           arg::texts("tabOrder"), arg::optional_text("activeTabId") }),
        [](CommandCall& call) -> Result<Json> {
            auto const& args = call.args;
            // The empty braces stand for the list of tabs, which the loop below fills. The values
            // are matched to the fields by position, so their order matters.
            SessionInput input { args.texts("paths"), args.optional_text("activePath"), {}, args.texts("tabOrder"),
                args.optional_text("activeTabId") };
            for (auto const& record : args.records("tabs"))
                input.tabs.push_back(&std::any_cast<SavedTabState const&>(record));
            return null_reply(save_open_file_session(call.app, std::move(input)));
        }));
    // In the background too: each piece is written to its staging file there.
    TRY(table.bind(background_command("save_session_text_piece", { arg::app(), arg::text("tabId"), arg::flag("first"), arg::u64("start"), arg::text("text") }),
        [](CommandCall& call) -> Result<Json> {
            auto const& args = call.args;
            return save_session_text_piece(call.app, args.text("tabId"), args.flag("first"), args.u64("start"), args.text("text"));
        }));
    TRY(table.bind(
        inline_command("save_open_file_session_view_state",
            { arg::app(), arg::records("tabs", "SavedTabViewState"), arg::optional_text("activePath"), arg::optional_text("activeTabId") }),
        [](CommandCall& call) -> Result<Json> {
            auto const& args = call.args;
            ViewStateInput input { args.records_as<SavedTabViewState>("tabs"), args.optional_text("activePath"), args.optional_text("activeTabId") };
            return null_reply(save_open_file_session_view_state(call.app, input));
        }));
    TRY(table.bind(inline_command("read_shared_editor_settings", { arg::app(), arg::text("sourceChannel") }), [](CommandCall& call) -> Result<Json> {
        auto record = read_channel_settings(call.app, call.args.text("sourceChannel"));
        // No record becomes JSON null. The caller cannot tell a missing file from an unreadable
        // one, as read_channel_settings gives none for both.
        return record ? shared_editor_settings_to_json(*record) : Json();
    }));
    TRY(table.bind(inline_command("write_shared_editor_settings",
                       { arg::app(), arg::text("sourceChannel"), arg::text_map("settings"), arg::optional_flag("legacyCompatible") }),
        [](CommandCall& call) -> Result<Json> {
            auto const& args = call.args;
            // A flag that was left out counts as false, so the legacy file is written only on
            // request. The reply is the record as stored, with the unshared keys gone and the new
            // time stamp, not an echo of the arguments.
            auto record = TRY(write_channel_settings(
                call.app, args.text("sourceChannel"), args.text_map("settings"), args.optional_flag("legacyCompatible").value_or(false)));
            return shared_editor_settings_to_json(record);
        }));
    TRY(table.bind(inline_command("installed_font_families"), [](CommandCall&) -> Result<Json> {
        // Starts as an array, so a system without fonts answers [] and not null.
        Json list = Json::array();
        for (auto& name : installed_font_families())
            list.push(Json(std::move(name)));
        return list;
    }));
    // Reached only when every binding succeeded: the first one that fails returns its error at
    // once and leaves the commands after it unbound.
    return {};
}

}
