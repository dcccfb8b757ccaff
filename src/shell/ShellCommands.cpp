/*
 * Fills the command table with handlers: first the shell's two commands, then those of the
 * subsystems. A binding that fails ends the registration and its error goes to the caller, so a
 * table may be left partly filled. Registering the shell's commands also fixes the start folder,
 * which the launch-path handler uses later.
 */
#include "ShellCommands.h"

#include "LaunchPaths.h"

#include <files/DirectorySearchState.h>
#include <files/FilesCommands.h>
#include <host/App.h>
#include <host/CommandTable.h>
#include <lsp/LspCommands.h>
#include <markdown/MarkdownCommands.h>
#include <online/OnlineCommands.h>
#include <state/StateCommands.h>

#include <filesystem>

namespace pavix {

namespace {

// The working folder at start, against which the first launch's relative
// arguments are resolved; empty when it cannot be told, which drops them
// rather than resolving them against some other folder.
std::filesystem::path const& start_folder()
{
    // The initializer runs once, on the first call. Registration makes that call, so a later
    // change of the working folder cannot alter the answer.
    static std::filesystem::path const folder = [] {
        std::error_code error;
        auto path = std::filesystem::current_path(error);
        return error ? std::filesystem::path() : path;
    }();
    return folder;
}

}

Result<void> register_shell_commands(CommandTable& table)
{
    (void)start_folder();
    TRY(table.bind(inline_command("initial_file_paths"), [](CommandCall& call) -> Result<Json> {
        Json list = Json::array();
        for (auto& path : initial_file_paths(call.app.launch_arguments(), start_folder()))
            list.push(Json(path));
        return list;
    }));
    TRY(table.bind(
        inline_command("cancel_directory_search", { arg::window(), arg::state(), arg::u64("requestId") }), [](CommandCall& call) -> Result<Json> {
            // The counter is picked by the calling window's label and raised with the page's
            // request id; the reply is null.
            auto counter = call.state.counter(call.window_label);
            raise_search_counter(*counter, call.args.u64("requestId"));
            return Json();
        }));
    return {};
}

Result<void> register_all_commands(CommandTable& table)
{
    TRY(register_shell_commands(table));
    TRY(register_files_commands(table));
    TRY(register_state_commands(table));
    TRY(register_lsp_commands(table));
    TRY(register_online_commands(table));
    TRY(register_markdown_commands(table));
    return {};
}

}
