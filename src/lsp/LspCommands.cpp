#include "LspCommands.h"

#include <host/CommandTable.h>

namespace pavix {

Result<void> register_lsp_commands(CommandTable&)
{
    return {};
}

}
