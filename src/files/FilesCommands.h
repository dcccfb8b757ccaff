#pragma once

namespace pavix {

class CommandTable;

// Binds this subsystem's command handlers.
void register_files_commands(CommandTable& table);

}
