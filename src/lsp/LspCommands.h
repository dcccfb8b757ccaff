#pragma once

#include <base/Result.h>

namespace pavix {

class CommandTable;

// Binds this subsystem's commands, each declaration with its handler.
[[nodiscard]] Result<void> register_lsp_commands(CommandTable& table);

}
