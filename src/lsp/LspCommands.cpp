#include "LspCommands.h"

#include "LspSession.h"
#include "LspToolStatus.h"

#include <files/PathTests.h>
#include <shell/CommandTable.h>

namespace pavix {

void register_lsp_commands(CommandTable& table)
{
    table.bind("lsp_tool_status", [](CommandCall& call) -> Result<Json> {
        return lsp::lsp_tool_status_to_json(lsp::lsp_tool_status(call.args.text("toolId")));
    });
    table.bind("lsp_diagnostics", [](CommandCall& call) -> Result<Json> {
        auto const& path = call.args.text("path");
        if (!files::path_is_file(path))
            return Error { "Path is not a file." };
        auto list = TRY(lsp::collect_lsp_diagnostics(call.app, path, call.args.text("text"), lsp::lsp_session_limits(call.app)));
        return lsp::diagnostics_to_json(list);
    });
}

}
