/*
 * Binds the language server commands to handlers that read the call's arguments, run a function of
 * the lsp namespace and turn its result into JSON. Errors travel up through TRY and become the
 * command's own error. A bind that fails stops the registration there, without undoing the earlier
 * ones.
 */
#include "LspCommands.h"

#include "LspPacks.h"
#include "LspSession.h"
#include "LspToolStatus.h"

#include <files/PathTests.h>
#include <host/CommandTable.h>

namespace pavix {

Result<void> register_lsp_commands(CommandTable& table)
{
    TRY(table.bind(inline_command("lsp_tool_status", { arg::text("toolId") }), [](CommandCall& call) -> Result<Json> {
        return lsp::lsp_tool_status_to_json(lsp::lsp_tool_status(call.args.text("toolId")));
    }));
    // The pack commands run inline: the window waits for a download.
    auto pack_command = [&table](char const* name, Result<lsp::LspPackStatus> (*action)(host::App&, std::string const&)) -> Result<void> {
        return table.bind(inline_command(name, { arg::app(), arg::text("toolId") }), [action](CommandCall& call) -> Result<Json> {
            return lsp::lsp_pack_status_to_json(TRY(action(call.app, call.args.text("toolId"))));
        });
    };
    TRY(pack_command("lsp_pack_status", lsp::lsp_pack_status));
    TRY(pack_command("install_lsp_pack", lsp::install_lsp_pack));
    TRY(pack_command("uninstall_lsp_pack", lsp::uninstall_lsp_pack));
    // Runs in the background, since a session can wait seconds for its server. A folder, a missing
    // file or a FIFO is refused before a session is started.
    TRY(table.bind(background_command("lsp_diagnostics", { arg::app(), arg::text("path"), arg::text("text") }), [](CommandCall& call) -> Result<Json> {
        auto const& path = call.args.text("path");
        if (!files::path_is_file(path))
            return Error { "Path is not a file." };
        auto list = TRY(lsp::collect_lsp_diagnostics(call.app, path, call.args.text("text"), lsp::lsp_session_limits(call.app)));
        return lsp::diagnostics_to_json(list);
    }));
    return {};
}

}
