#pragma once

#include <base/Result.h>

namespace pavix {

class CommandTable;

// The shell's own commands: initial_file_paths and cancel_directory_search.
[[nodiscard]] Result<void> register_shell_commands(CommandTable& table);

// Every subsystem's handlers.
[[nodiscard]] Result<void> register_all_commands(CommandTable& table);

}
