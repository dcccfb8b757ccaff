#include "StateCommands.h"

#include "AppStateFile.h"
#include "FontFamilies.h"
#include "SessionRestore.h"
#include "SessionStore.h"
#include "SharedSettings.h"

#include <host/CommandTable.h>

namespace pavix {

namespace {

// A record reader for the dispatcher: the reader's text without a place.
template<typename T, typename Reader>
RecordReader argument_reader(Reader read)
{
    return [read](Json const& value) -> Result<std::any> {
        auto record = read(value, JsonSource::Argument);
        if (record.is_error())
            return Error { record.error().message };
        return std::any(record.release_value());
    };
}

Result<Json> nothing_or(Result<void> outcome)
{
    if (outcome.is_error())
        return outcome.release_error();
    return Json();
}

}

void register_state_commands(CommandTable& table)
{
    table.set_record_reader("SavedTabState", argument_reader<SavedTabState>(read_saved_tab_state));
    table.set_record_reader("SavedTabViewState", argument_reader<SavedTabViewState>(read_saved_tab_view_state));

    table.bind("saved_app_state", [](CommandCall& call) -> Result<Json> {
        return saved_app_state_to_json(assemble_saved_app_state(call.app));
    });
    table.bind("save_window_geometry", [](CommandCall& call) -> Result<Json> {
        auto const& args = call.args;
        return nothing_or(save_window_geometry(call.app,
            { args.u32("width"), args.u32("height"), args.i32("x"), args.i32("y"), args.flag("maximized") }));
    });
    table.bind("save_workspace_state", [](CommandCall& call) -> Result<Json> {
        return nothing_or(save_workspace_state(call.app, call.args.optional_text("workspacePath"), call.args.u32("sidebarWidth")));
    });
    table.bind("save_open_file_session", [](CommandCall& call) -> Result<Json> {
        auto const& args = call.args;
        SessionInput input { args.texts("paths"), args.optional_text("activePath"), {}, args.texts("tabOrder"),
            args.optional_text("activeTabId") };
        for (auto const& record : args.records("tabs"))
            input.tabs.push_back(&std::any_cast<SavedTabState const&>(record));
        return nothing_or(save_open_file_session(call.app, std::move(input)));
    });
    table.bind("save_open_file_session_view_state", [](CommandCall& call) -> Result<Json> {
        auto const& args = call.args;
        ViewStateInput input { args.records_as<SavedTabViewState>("tabs"), args.optional_text("activePath"),
            args.optional_text("activeTabId") };
        return nothing_or(save_open_file_session_view_state(call.app, input));
    });
    table.bind("read_shared_editor_settings", [](CommandCall& call) -> Result<Json> {
        auto record = read_channel_settings(call.app, call.args.text("sourceChannel"));
        return record ? shared_editor_settings_to_json(*record) : Json();
    });
    table.bind("write_shared_editor_settings", [](CommandCall& call) -> Result<Json> {
        auto const& args = call.args;
        auto record = TRY(write_channel_settings(call.app, args.text("sourceChannel"), args.text_map("settings"),
            args.optional_flag("legacyCompatible").value_or(false)));
        return shared_editor_settings_to_json(record);
    });
    table.bind("installed_font_families", [](CommandCall&) -> Result<Json> {
        Json list = Json::array();
        for (auto& name : installed_font_families())
            list.push(Json(std::move(name)));
        return list;
    });
}

}
