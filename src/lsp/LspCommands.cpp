#include "LspCommands.h"

#include <shell/CommandTable.h>

namespace pavix {

void register_lsp_commands(CommandTable&)
{
}

}
