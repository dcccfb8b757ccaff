#pragma once

namespace pavix {

class CommandTable;

// The shell's own commands: initial_file_paths and cancel_directory_search.
void register_shell_commands(CommandTable& table);

// Every subsystem's handlers.
void register_all_commands(CommandTable& table);

}
