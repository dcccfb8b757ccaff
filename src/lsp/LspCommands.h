#pragma once

namespace pavix {

class CommandTable;

// Binds this subsystem's command handlers.
void register_lsp_commands(CommandTable& table);

}
