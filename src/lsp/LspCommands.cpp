#include "LspCommands.h"

#include <host/CommandTable.h>

namespace pavix {

void register_lsp_commands(CommandTable&)
{
}

}
