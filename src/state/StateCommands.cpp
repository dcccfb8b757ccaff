#include "StateCommands.h"

#include <shell/CommandTable.h>

namespace pavix {

void register_state_commands(CommandTable&)
{
}

}
